#include "font/import_command.hpp"

#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "font/font_files.hpp"
#include "imaging/outline_import.hpp"
#include "toolkit/paths_font.hpp"

namespace quilmar::font {
namespace {

struct ImportOptions {
    std::string source;
    std::string out;
    std::string type;
    std::string grid = "64x64";
    std::string chars = "32-126";
};

const std::map<std::string, FontType> TYPE_NAMES = {
    {"lines", FONT_LINEAR}, {"bezier", FONT_BEZIER}, {"scrambled", FONT_BEZIER_SCRAMBLED}};

// The largest code that a font's signed 16-bit header holds.
constexpr int32_t LARGEST_FONT_CODE = 32767;

int fail(const std::string& message) {
    report_problem(message);
    return EXIT_PROBLEM;
}

// "WxH", both sides 1 to 256.
std::optional<std::pair<int, int>> parse_grid(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() ||
        text.find_first_not_of("0123456789x") != std::string::npos || text.size() > 7) {
        return std::nullopt;
    }
    const int width = std::stoi(text.substr(0, x));
    const int height = std::stoi(text.substr(x + 1));
    if (width < 1 || width > MAX_GRID_SIZE || height < 1 || height > MAX_GRID_SIZE) {
        return std::nullopt;
    }
    return std::make_pair(width, height);
}

int run_import(const ImportOptions& options) {
    const auto grid = parse_grid(options.grid);
    if (!grid) {
        return fail("the grid \"" + options.grid + "\" is not WIDTHxHEIGHT with sides 1 to " +
                    std::to_string(MAX_GRID_SIZE));
    }
    const auto chars = toolkit::parse_char_range(options.chars);
    if (!chars) {
        return fail("the range \"" + options.chars + "\" is not FIRST-LAST, such as 32-126");
    }
    if (chars->last > LARGEST_FONT_CODE) {
        return fail("the range \"" + options.chars + "\" goes past " +
                    std::to_string(LARGEST_FONT_CODE) + ", the largest code a font holds");
    }
    imaging::ImportRequest request;
    request.source = options.source;
    request.font_type = TYPE_NAMES.at(options.type);
    request.grid_width = grid->first;
    request.grid_height = grid->second;
    request.chars = *chars;
    try {
        const imaging::ImportedGlyphs imported = imaging::import_outlines(request);
        const FontHeader header{request.font_type, static_cast<int16_t>(chars->first),
                                static_cast<int16_t>(chars->last),
                                static_cast<int16_t>(grid->first),
                                static_cast<int16_t>(grid->second)};
        const auto font = toolkit::font_of_paths(header, imported.glyphs);
        if (!write_whole_file(options.out, font)) {
            return EXIT_PROBLEM;
        }
        size_t empty = 0;
        for (const toolkit::GlyphPaths& glyph : imported.glyphs) {
            empty += glyph.empty() ? 1 : 0;
        }
        std::cout << options.out << ": " << imported.glyphs.size() << " glyphs, " << chars->first
                  << " to " << chars->last << ", grid " << grid->first << " x " << grid->second
                  << ", " << empty << " of them empty\n";
    } catch (const std::runtime_error& error) {
        return fail(error.what());
    }
    return standard_output_written() ? EXIT_DONE : EXIT_PROBLEM;
}

} // namespace

void add_import_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* command = app.add_subcommand(
        "import", "Make a font from the outlines of a TrueType, OpenType or other outline font");
    auto options = std::make_shared<ImportOptions>();
    command->add_option("SOURCE", options->source, "The font to import from")->required();
    command->add_option("OUT", options->out, "The font to write")->required();
    command->add_option("--type", options->type, "The type of the new font")
        ->required()
        ->check(CLI::IsMember({"lines", "bezier", "scrambled"}));
    command->add_option("--grid", options->grid, "The glyph grid, WIDTHxHEIGHT, sides 1 to 256")
        ->capture_default_str();
    command
        ->add_option("--chars", options->chars,
                     "The character codes, FIRST-LAST (decimal or 0x hex)")
        ->capture_default_str();
    command->callback([options, &chosen] { chosen = [options] { return run_import(*options); }; });
}

} // namespace quilmar::font
