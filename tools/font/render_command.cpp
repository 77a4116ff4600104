#include "font/render_command.hpp"

#include <memory>
#include <optional>
#include <stdexcept>

#include "font/char_options.hpp"
#include "font/font_files.hpp"
#include "format/shown_name.hpp"
#include "imaging/png_file.hpp"
#include "imaging/sheet_raster.hpp"
#include "toolkit/font_check.hpp"
#include "toolkit/sheet_svg.hpp"

namespace quilmar::font {
namespace {

using toolkit::Bytes;
using toolkit::FontView;

struct RenderOptions {
    std::string font;
    std::string sheet;
    std::string chars;
    int size = 128;
    bool fill = false;
    std::string beside;
    std::string format; // "png" or "svg"; empty: by the sheet's name
    bool force = false;
};

// Thrown for a problem the user must hear about; ends the command with 1.
struct RenderProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Thrown once the problem has been reported.
struct Reported {};

// The font's frame, once every glyph has been found to decode.
FontView load_font(const std::string& path) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(path);
    if (!file) {
        throw Reported{};
    }
    // The frame first: a font view needs one that fits the file.
    const toolkit::FontCheck check = toolkit::check_font(file);
    if (check.glyph_count == 0 && !check.problems.empty()) {
        throw RenderProblem(shown_name(path) + " is no font: " + check.problems.front().text);
    }
    FontView font(std::move(file));
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        if (font.record(k).empty()) {
            throw RenderProblem(shown_name(path) + ": character " +
                                std::to_string(font.header.first_char + k) + " does not decode");
        }
    }
    return font;
}

toolkit::CharRange range_to_draw(const RenderOptions& options, const FontHeader& header) {
    const toolkit::CharRange whole{header.first_char, header.last_char};
    if (options.chars.empty()) {
        if (whole.last < whole.first) {
            throw RenderProblem(shown_name(options.font) + " holds no characters");
        }
        return whole;
    }
    // Checked while parsing the command line.
    const toolkit::CharRange chars = toolkit::parse_one_char_range(options.chars).ranges.front();
    if (chars.first < whole.first || chars.last > whole.last) {
        throw RenderProblem("the range \"" + shown_name(options.chars) + "\" is not within " +
                            shown_name(options.font) + "'s characters " +
                            std::to_string(whole.first) + " to " + std::to_string(whole.last));
    }
    return chars;
}

Bytes picture_of(const toolkit::Sheet& sheet, bool svg) {
    if (svg) {
        const std::string text = toolkit::sheet_svg(sheet);
        return Bytes(text.begin(), text.end());
    }
    return imaging::encode_png(imaging::rasterize_sheet(sheet));
}

int run_render(const RenderOptions& options) {
    try {
        const bool svg =
            options.format.empty() ? ends_with(options.sheet, ".svg") : options.format == "svg";
        if (options.format.empty() && !svg && !ends_with(options.sheet, ".png")) {
            throw RenderProblem("the sheet \"" + shown_name(options.sheet) +
                                "\" must end in .png or .svg");
        }
        if (writes_over_an_input(options.sheet, {options.font, options.beside}) ||
            refuses_existing_output(options.sheet, options.force)) {
            throw Reported{};
        }
        const FontView font = load_font(options.font);
        std::optional<FontView> beside;
        if (!options.beside.empty()) {
            beside.emplace(load_font(options.beside));
        }
        const toolkit::CharRange chars = range_to_draw(options, font.header);
        toolkit::Sheet sheet;
        try {
            sheet = toolkit::layout_sheet(font, beside ? &*beside : nullptr, chars, options.size,
                                          options.fill);
        } catch (const std::invalid_argument& error) {
            throw RenderProblem(std::string(error.what()) +
                                "; draw fewer characters or a smaller size");
        }
        return write_output(options.sheet, picture_of(sheet, svg)) ? EXIT_DONE : EXIT_PROBLEM;
    } catch (const std::runtime_error& error) {
        report_problem(error.what());
    } catch (const Reported&) {
        // already on standard error
    }
    return EXIT_PROBLEM;
}

} // namespace

void add_render_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* command =
        app.add_subcommand("render", "Draw a sheet of a font's glyphs as a PNG or SVG picture");
    auto options = std::make_shared<RenderOptions>();
    command->add_option("FONT", options->font, "The font to draw, - for standard input")
        ->required();
    command
        ->add_option("-o,--output", options->sheet,
                     "The picture to write, .png or .svg; - for standard output, with --format")
        ->required();
    command
        ->add_option("--format", options->format,
                     "png or svg, whatever the picture's name; needed for -o -")
        ->check(CLI::IsMember({"png", "svg"}));
    command
        ->add_option("--chars", options->chars,
                     std::string("The characters to draw, ") + toolkit::CHAR_RANGE_FORMS +
                         "; all by default")
        ->check(one_char_range_check());
    command->add_option("--size", options->size, "Pixels for the longer side of a glyph's grid")
        ->capture_default_str()
        ->check(CLI::Range(1, 4096));
    command->add_flag("--fill", options->fill, "Fill the contours that close on themselves");
    command->add_option("--beside", options->beside,
                        "A second font whose glyph of each code is drawn to the right");
    command->add_flag("--force", options->force, "Replace a picture that exists");
    command->footer(
        "One cell per character: the glyph on its grid, its code below, and with --beside\n"
        "the other font's glyph of the same code to its right. Every glyph of the font must\n"
        "decode. An existing picture is refused unless --force. With -o - the picture goes\n"
        "to standard output, in the --format given; FONT and --beside may not both be -.\n"
        "Exit status 0 when the picture is written, 1 when a font cannot be read, a glyph\n"
        "does not decode, the characters are not in the font or the picture cannot be\n"
        "written, 2 for bad usage.\n");
    command->callback([options, &chosen] {
        if (is_standard_stream(options->sheet) && options->format.empty()) {
            throw CLI::ValidationError("--output", "- (standard output) needs --format png or svg");
        }
        if (is_standard_stream(options->font) && is_standard_stream(options->beside)) {
            throw CLI::ValidationError("--beside", "standard input (-) can be read only once");
        }
        chosen = [options] { return run_render(*options); };
    });
}

} // namespace quilmar::font
