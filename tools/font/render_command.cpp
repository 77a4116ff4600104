/*
 * Draws a font's glyphs into a PNG or SVG picture, either as a sheet of a character range or as a
 * set text. run_render settles the format and the output path, opens one or two fonts, makes sure
 * that every glyph decodes, lays out a Sheet and has picture_of turn it into bytes to write.
 * Helpers give up by throwing RenderProblem with a message, or Reported when the message is
 * already out; run_render turns both into the problem status. Checks that need less work come
 * first, so that a bad request fails before the glyphs are decoded where that is possible.
 */
#include "font/render_command.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "font/char_options.hpp"
#include "font/font_files.hpp"
#include "font/progress_option.hpp"
#include "format/shown_name.hpp"
#include "imaging/png_file.hpp"
#include "imaging/sheet_raster.hpp"
#include "toolkit/progress_meter.hpp"
#include "toolkit/sheet_layout.hpp"
#include "toolkit/sheet_svg.hpp"
#include "toolkit/text_layout.hpp"
#include "toolkit/utf8.hpp"

namespace quilmar::font {
namespace {

using toolkit::Bytes;
using toolkit::FontView;

constexpr int SHEET_SIZE = 128;  // pixels for a grid's longer side, by default
constexpr int POINTS_SIZE = 512; // with --points, so that one glyph fills the picture

// size_given and text_given are filled in by the callback from the option counts, because the
// values cannot tell: --size 128 equals the default, and --text "" is a text that was given and
// must be refused as empty, not ignored.
struct RenderOptions {
    std::string font;
    std::string sheet;
    std::string chars;
    int size = SHEET_SIZE;
    bool size_given = false;
    bool fill = false;
    std::string beside;
    std::string text;
    bool text_given = false;
    int columns = 0;
    bool vertical = false;
    bool points = false;
    bool grid_lines = false;
    bool progress = false;
    std::string format; // "png" or "svg"; empty: by the sheet's name
    bool force = false;

    // --points alone gives 512 pixels, --points --size 128 gives 128, and without --points the
    // answer is size, given or not.
    int pixels() const { return size_given || !points ? size : POINTS_SIZE; }
    toolkit::GlyphStyle style() const { return {fill, points, grid_lines}; }
};

// Thrown for a problem the user must hear about; ends the command with 1.
struct RenderProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool ends_with(const std::string& text, const std::string& tail) {
    // The length test must come first: for a text shorter than the tail the subtraction would wrap
    // around and compare would throw. Case counts, so "A.PNG" does not end in ".png".
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Thrown once the problem has been reported.
struct Reported {};

// The font's frame alone: nothing of its glyphs is read yet.
FontView open_font(const std::string& path) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(path);
    if (!file) {
        throw Reported{};
    }
    try {
        return FontView(std::move(file));
    } catch (const toolkit::ReadError&) {
        // Passed on unchanged, so that a failed read keeps its own message and is not reported as
        // a file that is no font.
        throw;
    } catch (const std::runtime_error& error) {
        throw RenderProblem(shown_name(path) + " is no font: " + error.what());
    }
}

// Every glyph of the font must decode, drawn or not.
void expect_every_glyph_decodes(const FontView& font, const std::string& path,
                                toolkit::ProgressMeter& meter) {
    // k counts glyphs from 0 while the message needs the code: in a font that starts at 32, k = 5
    // is character 37.
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        // An empty record is how a glyph that does not decode shows itself here.
        if (font.record(k).empty()) {
            throw RenderProblem(shown_name(path) + ": character " +
                                std::to_string(font.header.first_char + k) + " does not decode");
        }
        meter.step();
    }
}

// The sheet's size follows from the frames alone, so an oversized one is
// refused before any glyph is decoded.
void expect_sheet_fits(const FontView& font, const std::optional<FontView>& beside,
                       toolkit::CharRange chars, int size) {
    try {
        // Built for its checks alone: the constructor throws when the sheet cannot be made. The
        // count includes both ends of the range, so 32 to 126 gives 95 cells.
        const toolkit::SheetGeometry geometry(font.header, beside ? &beside->header : nullptr,
                                              chars.last - chars.first + 1, size);
    } catch (const std::invalid_argument& error) {
        throw RenderProblem(std::string(error.what()) +
                            "; draw fewer characters or a smaller size");
    }
}

// Gives the whole font when --chars is absent, otherwise the range asked for. A range that is only
// partly in the font is refused, not clipped: 100-130 fails for a font of 32 to 126.
toolkit::CharRange range_to_draw(const RenderOptions& options, const FontHeader& header) {
    const toolkit::CharRange whole{header.first_char, header.last_char};
    if (options.chars.empty()) {
        // A header may hold a last code below its first, which means no glyphs; a sheet of them
        // would have no cells.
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

// The text's characters, or a problem naming the first byte that begins
// no UTF-8 character.
std::u32string decoded_text(const std::string& text) {
    std::u32string characters;
    for (size_t at = 0; at < text.size();) {
        const toolkit::Utf8Character c = toolkit::decode_utf8(text, at);
        if (!c.valid) {
            char byte[8];
            // The cast is needed where char is signed: the byte E9 would otherwise widen to
            // FFFFFFE9 and overrun the two digits meant for it.
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[at]));
            // Positions are given from 1: in a text of two letters and then a bad byte, at is 2
            // and the message says byte 3.
            throw RenderProblem("the text is not UTF-8: byte " + std::to_string(at + 1) + " (" +
                                byte + ") begins no character");
        }
        characters += c.code;
        at += c.length;
    }
    if (characters.empty()) {
        throw RenderProblem("the text is empty");
    }
    return characters;
}

// Both ends belong to the font, so one whose last code is below its first holds no code at all.
bool in_font(const FontHeader& header, int32_t code) {
    return code >= header.first_char && code <= header.last_char;
}

// "U+00E9 'é'", the character itself left out where it would not show.
std::string character_name(int32_t code, const std::string& typed) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    // Left out are the space and the control characters: everything up to 0x20, 0x7F, and 0x80 to
    // 0x9F. Printed raw, a control character could upset the terminal.
    const bool shows = code > 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0);
    return shows ? std::string(name) + " '" + typed + "'" : name;
}

// A warning for each character the font lacks, once, in the order of the
// text; a space needs no glyph to leave its cell empty. A problem when no
// character at all has a glyph.
void warn_of_missing_characters(const RenderOptions& options, const FontHeader& header,
                                const std::u32string& characters) {
    std::set<int32_t> named;
    bool any_drawn = false;
    size_t at = 0;
    for (char32_t c : characters) {
        const auto code = static_cast<int32_t>(c);
        // characters holds codes only, so the typed bytes are found by walking options.text in
        // step with it. This relies on characters being decoded_text of that same text, which has
        // already refused invalid bytes. For a leading é, at moves from 0 to 2.
        const size_t length = toolkit::decode_utf8(options.text, at).length;
        const std::string typed = options.text.substr(at, length);
        at += length;
        // Skipped only after at has moved on; leaving earlier would put all later characters out
        // of step with their bytes.
        if (c == U'\n') {
            continue;
        }
        // A space that the font holds counts as drawn, one that it lacks is passed over in
        // silence. insert(code).second is true just the first time, which keeps a repeated
        // character to one warning.
        if (in_font(header, code)) {
            any_drawn = true;
        } else if (c != U' ' && named.insert(code).second) {
            report_problem("warning: " + shown_name(options.font) + " has no character " +
                           character_name(code, typed) + "; its cell stays empty");
        }
    }
    // A text of nothing but spaces and line feeds also ends here when the font has no space, with
    // no warning before it.
    if (!any_drawn) {
        throw RenderProblem(shown_name(options.font) + " has none of the text's characters");
    }
}

toolkit::Sheet text_picture(const RenderOptions& options, const FontView& font,
                            const std::u32string& characters) {
    warn_of_missing_characters(options, font.header, characters);
    const toolkit::TextDirection direction =
        options.vertical ? toolkit::TextDirection::STACKED : toolkit::TextDirection::ACROSS;
    // columns is 0 unless --columns is given, and that option starts at 1, so 0 is free to mean
    // lines without a break.
    return toolkit::layout_text(font, toolkit::text_lines(characters, options.columns),
                                options.pixels(), direction, options.style());
}

// Both forms leave as bytes, so one write_output call serves them. SVG is written from the sheet
// itself, PNG from its raster.
Bytes picture_of(const toolkit::Sheet& sheet, bool svg) {
    if (svg) {
        const std::string text = toolkit::sheet_svg(sheet);
        return Bytes(text.begin(), text.end());
    }
    return imaging::encode_png(imaging::rasterize_sheet(sheet));
}

int run_render(const RenderOptions& options) {
    try {
        // A given --format outranks the file name: -o a.png --format svg writes SVG. Only without
        // it must the name end in .png or .svg.
        const bool svg =
            options.format.empty() ? ends_with(options.sheet, ".svg") : options.format == "svg";
        if (options.format.empty() && !svg && !ends_with(options.sheet, ".png")) {
            throw RenderProblem("the sheet \"" + shown_name(options.sheet) +
                                "\" must end in .png or .svg");
        }
        if (writes_over_an_input(options.sheet, {options.font, options.beside}) ||
            refuses_existing_output(options.sheet, options.force)) {
            // The two checks have put their message on standard error, so nothing more is to be
            // said.
            throw Reported{};
        }
        std::u32string characters;
        if (options.text_given) {
            // Decoded before the fonts are opened, so that a text that is empty or not UTF-8 fails
            // without reading them.
            characters = decoded_text(options.text);
        }
        const FontView font = open_font(options.font);
        std::optional<FontView> beside;
        if (!options.beside.empty()) {
            beside.emplace(open_font(options.beside));
        }
        toolkit::CharRange chars{};
        // Only a sheet has a range, and only a sheet is measured this early. A text is measured
        // when it is laid out, after the glyphs have been decoded.
        if (!options.text_given) {
            chars = range_to_draw(options, font.header);
            expect_sheet_fits(font, beside, chars, options.pixels());
        }
        {
            // One meter counts the glyphs of both fonts. The braces end its life before the
            // layout, so the warnings that text_picture prints do not fall in the middle of the
            // progress bar.
            toolkit::ProgressMeter meter(toolkit::progress_wanted(options.progress), "render",
                                         font.header.glyph_count() +
                                             (beside ? beside->header.glyph_count() : 0));
            expect_every_glyph_decodes(font, options.font, meter);
            if (beside) {
                expect_every_glyph_decodes(*beside, options.beside, meter);
            }
        }
        toolkit::Sheet sheet;
        try {
            sheet = options.text_given
                        ? text_picture(options, font, characters)
                        : toolkit::layout_sheet(font, beside ? &*beside : nullptr, chars,
                                                options.pixels(), options.style());
        } catch (const std::invalid_argument& error) {
            // std::invalid_argument is a logic_error, which the runtime_error handler below would
            // not catch. Turned into a RenderProblem, it ends as a message and status 1.
            throw RenderProblem(std::string(error.what()) +
                                "; draw fewer characters or a smaller size");
        }
        // The picture is complete in memory before write_output is entered, so an encoding that
        // throws leaves an existing picture untouched.
        return write_output(options.sheet, picture_of(sheet, svg)) ? EXIT_DONE : EXIT_PROBLEM;
    } catch (const std::runtime_error& error) {
        report_problem(error.what());
    } catch (const Reported&) {
        // already on standard error
    }
    // Both handlers fall through to here; the success path has returned above.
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
    // The pointer is kept so that the callback can ask whether --size was typed. The default shown
    // in the help is 128, which is why the text has to mention 512 for --points.
    CLI::Option* size =
        command
            ->add_option("--size", options->size,
                         "Pixels for the longer side of a glyph's grid (512 with --points)")
            ->capture_default_str()
            ->check(CLI::Range(1, 4096));
    command->add_flag("--fill", options->fill, "Fill the contours that close on themselves");
    CLI::Option* beside =
        command->add_option("--beside", options->beside,
                            "A second font whose glyph of each code is drawn to the right");
    // --beside and --chars must be declared above this: excludes takes the one's pointer, and
    // get_option throws for a name not yet added.
    CLI::Option* text =
        command
            ->add_option("--text", options->text,
                         "Set this UTF-8 text in the font's glyphs, one grid cell a character")
            ->excludes(beside)
            ->excludes(command->get_option("--chars"));
    command
        ->add_option("--columns", options->columns,
                     "Cells in a line of the text before it breaks; no break by default")
        ->check(CLI::Range(1, 65536))
        ->needs(text);
    command
        ->add_flag("--vertical", options->vertical,
                   "Stack the text's cells top to bottom, lines right to left")
        ->needs(text);
    command->add_flag("--points", options->points,
                      "Mark the glyphs' points, control points and contour starts");
    command->add_flag("--grid-lines", options->grid_lines, "Draw light lines through the grid");
    add_progress_flag(command, options->progress);
    command->add_flag("--force", options->force, "Replace a picture that exists");
    command->footer("Without --text, a sheet of the glyphs of RANGE (all by default), one cell\n"
                    "each with its code under it. With --text, the characters one grid cell\n"
                    "after another, as on a typewriter; a line feed starts a new line. A\n"
                    "character the font lacks leaves its cell empty and is named in a warning\n"
                    "on standard error (a space without a glyph stays blank without one).\n"
                    "--points draws each on-curve point as a filled dot and each control point\n"
                    "as a ring, joined to its curve's ends by light lines; a larger grey ring\n"
                    "marks each contour's first point and an arrow the way it runs.\n"
                    "Every glyph of the font must decode. An existing picture is refused unless\n"
                    "--force. With -o - the picture goes to standard output, in the --format\n"
                    "given; FONT and --beside may not both be -.\n"
                    "Exit status 0 when the picture is written, 1 when a font cannot be read or\n"
                    "does not decode, RANGE is not within the font, the text is empty, not UTF-8\n"
                    "or has no character the font holds, the picture would be too large or it\n"
                    "cannot be written, 2 for bad usage.\n");
    command->callback([options, size, text, &chosen] {
        // These two tests each concern a pair of options, which a check on a single option cannot
        // see. Throwing ValidationError makes them bad usage, status 2. "-" has no ending to tell
        // the format from.
        if (is_standard_stream(options->sheet) && options->format.empty()) {
            throw CLI::ValidationError("--output", "- (standard output) needs --format png or svg");
        }
        if (is_standard_stream(options->font) && is_standard_stream(options->beside)) {
            throw CLI::ValidationError("--beside", "standard input (-) can be read only once");
        }
        // The counts are known only once the options have been parsed, so they are read here and
        // kept in options. The closure below then needs no pointer into the CLI11 objects.
        options->size_given = size->count() > 0;
        options->text_given = text->count() > 0;
        chosen = [options] { return run_render(*options); };
    });
}

} // namespace quilmar::font
