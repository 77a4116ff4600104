/*
 * Makes a quilmar font from the outlines of another font. add_import_command declares the options
 * and stores a closure over them, which main calls once parsing is done. run_import checks the
 * output path and the character range, sends an ImportRequest to import_outlines, packs the glyphs
 * into a font and writes it, then reports ink losses and prints one summary line. The checks
 * attached to the options during parsing are what lets run_import dereference the parsed grid and
 * type without testing them again.
 */
#include "font/import_command.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "font/char_options.hpp"
#include "font/font_files.hpp"
#include "format/shown_name.hpp"
#include "imaging/outline_import.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/counted.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/paths_font.hpp"

namespace quilmar::font {
namespace {

// The options as typed: type, grid and chars stay text until run_import parses them. CLI11 checks
// values from the command line but not these defaults, so a changed default must itself pass the
// option's check.
struct ImportOptions {
    std::string source;
    std::string out;
    std::string type;
    std::string grid = "64x64";
    std::string chars = "32-126";
    long face_index = 0;
    bool allow_empty = false;
    bool force = false;
};

// The largest code that a font's signed 16-bit header holds.
constexpr int32_t LARGEST_FONT_CODE = 32767;

// Returns the status so that a caller can report and leave in one statement.
int fail(const std::string& message) {
    report_problem(message);
    return EXIT_PROBLEM;
}

// One side of the grid: the whole text a decimal number 1 to 256.
std::optional<int> parse_grid_side(std::string_view text) {
    int side = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    // from_chars stops at the first character it cannot use, so the end must be compared too:
    // "64a" gives 64 but stops short. An empty text or a number too large for int sets the error,
    // while "0" and "-3" parse and fail the range test.
    if (error != std::errc() || end != text.data() + text.size() || side < 1 ||
        side > MAX_GRID_SIZE) {
        return std::nullopt;
    }
    return side;
}

// "WxH": two sides and the one x between them, nothing more.
std::optional<std::pair<int, int>> parse_grid(std::string_view text) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    // The split is at the first x, so "8x8x8" leaves "8x8" as the height, which parse_grid_side
    // refuses. "64x" leaves an empty height, refused as well.
    const auto width = parse_grid_side(text.substr(0, x));
    const auto height = parse_grid_side(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::make_pair(*width, *height);
}

// CLI11 takes an empty string from a validator as approval and any other text as the error
// message.
const CLI::Validator GRID(
    [](std::string& text) {
        return parse_grid(text) ? std::string()
                                : "\"" + text + "\" is not WIDTHxHEIGHT with sides 1 to " +
                                      std::to_string(MAX_GRID_SIZE);
    },
    "");

// An edge without a code has no character to name, so the caller's words stand in for it.
std::string edge_text(const std::optional<int32_t>& code, const char* otherwise) {
    return code ? toolkit::character_label(*code) : otherwise;
}

// "scale 0.0286 grid units per font unit, set by the height from 103 'g'
// to the ascender".
std::string scale_text(const imaging::ImportedGlyphs& imported) {
    const imaging::GridEdges& edges = imported.bound.edges;
    char scale[32];
    // Four significant digits, not four decimals, so that a small scale keeps its precision: 1/35
    // prints as 0.02857. The longest such number is far shorter than the buffer.
    std::snprintf(scale, sizeof scale, "%.4g", imported.placement.scale);
    std::string text = std::string("scale ") + scale + " grid units per font unit, set by the ";
    // Just the two edges of the side that limits the scale are named; the other pair did not set
    // it.
    if (imported.bound.by_width) {
        return text + "width from " + edge_text(edges.left, "the origin") + " to " +
               edge_text(edges.right, "the origin");
    }
    return text + "height from " + edge_text(edges.bottom, "the descender") + " to " +
           edge_text(edges.top, "the ascender");
}

// "0 of them empty" for a font of several glyphs; "empty" or "not empty"
// for a font of one.
std::string empty_text(size_t glyphs, size_t empty) {
    if (glyphs == 1) {
        return empty == 1 ? "empty" : "not empty";
    }
    return std::to_string(empty) + " of them empty";
}

void warn_of_ink_losses(const imaging::ImportedGlyphs& imported) {
    for (const imaging::InkLoss& loss : imported.ink_losses) {
        std::string text = "warning: character " + toolkit::character_label(loss.code) + ": ";
        // Whole percent down, so that a glyph that keeps just under half
        // does not read as keeping half.
        const auto percent = static_cast<int>(std::floor(loss.kept * 100));
        // Tests the fraction itself and not the whole percent: a glyph that keeps 0.004 of its ink
        // also rounds down to 0, but it is not empty and reads as "0% of its ink".
        if (loss.kept == 0) {
            text += "rounding to the grid empties it";
        } else {
            text += "rounding to the grid leaves " + std::to_string(percent) + "% of its ink";
        }
        report_problem(text);
    }
}

int run_import(const ImportOptions& options) {
    // Both questions about OUT are settled before any outline is imported, so a refusal costs no
    // work and leaves the file there as it was.
    if (writes_over_an_input(options.out, {options.source}) ||
        refuses_existing_output(options.out, options.force)) {
        return EXIT_PROBLEM;
    }
    const auto grid = parse_grid(options.grid); // checked while parsing the command line
    // Checked while parsing the command line.
    const toolkit::CharRange chars = toolkit::parse_one_char_range(options.chars).ranges.front();
    if (chars.first < 0) {
        return fail("the range \"" + shown_name(options.chars) +
                    "\" goes below 0: Unicode has no negative codes");
    }
    // The header casts further down narrow both codes to int16_t and rely on these two tests.
    // Without this one, 40000 would turn into -25536.
    if (chars.last > LARGEST_FONT_CODE) {
        return fail("the range \"" + shown_name(options.chars) + "\" goes past " +
                    std::to_string(LARGEST_FONT_CODE) + ", the largest code a font holds");
    }
    imaging::ImportRequest request;
    request.source = options.source;
    // The option's IsMember check has limited the word to the known ones, so the lookup has a
    // value to dereference.
    request.font_type = *toolkit::font_type_of_keyword(options.type); // checked while parsing
    request.grid_width = grid->first;
    request.grid_height = grid->second;
    request.chars = chars;
    request.face_index = options.face_index;
    try {
        const imaging::ImportedGlyphs imported = imaging::import_outlines(request);
        // Equal counts mean that not one character was found: the default range 32 to 126 asks for
        // 95 glyphs, and 95 unmapped stop the import. With 94 unmapped it goes on.
        if (imported.unmapped.size() == imported.glyphs.size() && !options.allow_empty) {
            return fail("none of the characters " + std::to_string(chars.first) + " to " +
                        std::to_string(chars.last) + " is in " + shown_name(options.source) +
                        " (\"quilmar-font coverage\" lists those it has); --allow-empty "
                        "writes the empty font anyway");
        }
        const FontHeader header{request.font_type, static_cast<int16_t>(chars.first),
                                static_cast<int16_t>(chars.last), static_cast<int16_t>(grid->first),
                                static_cast<int16_t>(grid->second)};
        const auto font = toolkit::font_of_paths(header, imported.glyphs);
        // Warnings and the summary come after this, so nothing is said about a font that was not
        // saved.
        if (!write_whole_file(options.out, font)) {
            return EXIT_PROBLEM;
        }
        size_t empty = 0;
        for (const toolkit::GlyphPaths& glyph : imported.glyphs) {
            // Counts each glyph without paths, whatever left it so; a space that draws nothing is
            // counted too.
            empty += glyph.empty() ? 1 : 0;
        }
        warn_of_ink_losses(imported);
        std::cout << shown_name(options.out) << ": "
                  << toolkit::counted(static_cast<int64_t>(imported.glyphs.size()), "glyph",
                                      "glyphs")
                  << ", " << chars.first << " to " << chars.last << ", grid " << grid->first
                  << " x " << grid->second << ", " << empty_text(imported.glyphs.size(), empty)
                  << ", " << scale_text(imported) << "\n";
    } catch (const std::runtime_error& error) {
        // std::system_error is a runtime_error and so ends here as well; std::bad_alloc is not and
        // goes on to main.
        return fail(error.what());
    }
    // The font is already in place here, yet a summary line that could not be written still makes
    // the command fail.
    return standard_output_written() ? EXIT_DONE : EXIT_PROBLEM;
}

} // namespace

void add_import_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* command = app.add_subcommand(
        "import", "Make a font from the outlines of a TrueType, OpenType or other outline font");
    // CLI11 writes the parsed values into these fields, and the import runs after this function
    // has returned. The callback and the closure therefore share ownership; a local struct would
    // be gone by then.
    auto options = std::make_shared<ImportOptions>();
    command->add_option("SOURCE", options->source, "The font to import from")->required();
    command->add_option("OUT", options->out, "The font to write")->required();
    command
        ->add_option("--type", options->type,
                     "The type of the new font: " + toolkit::font_type_choices())
        ->required()
        ->check(CLI::IsMember(toolkit::font_type_words()));
    command->add_option("--grid", options->grid, "The glyph grid, WIDTHxHEIGHT, sides 1 to 256")
        ->capture_default_str()
        ->check(GRID);
    command
        ->add_option("--face-index", options->face_index,
                     "The face to import of a font collection, counted from 0")
        ->capture_default_str()
        ->check(CLI::Range(0L, 65535L));
    command->add_flag("--allow-empty", options->allow_empty,
                      "Write the font even when the source has none of the characters");
    command->add_flag("--force", options->force, "Replace an OUT that exists");
    command->footer(
        "Prints one line about the new font: its glyphs, range and grid, how many are\n"
        "empty, and the scale from the source's units to the grid with the glyphs that\n"
        "set it. A warning on standard error names each glyph that rounding to the\n"
        "grid leaves with nothing or with less than half of its ink (the area\n"
        "FreeType fills, before and after rounding, at the same scale).\n"
        "An existing OUT is refused unless --force.\n"
        "Exit status 0 when the font is written, 1 when the source cannot be read,\n"
        "has none of the characters (unless --allow-empty) or the font cannot be\n"
        "written, 2 for bad usage.\n");
    command
        ->add_option("--chars", options->chars,
                     std::string("The characters to import, ") + toolkit::CHAR_RANGE_FORMS)
        ->capture_default_str()
        ->check(one_char_range_check());
    // Parsing only picks the command. The work waits until main calls chosen, so a usage error
    // anywhere on the command line ends the program before the source is opened.
    command->callback([options, &chosen] { chosen = [options] { return run_import(*options); }; });
}

} // namespace quilmar::font
