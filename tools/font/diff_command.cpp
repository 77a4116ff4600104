/*
 * Registers the subcommand that compares two fonts, and runs it once the command line has been
 * parsed. Parsing fills a shared set of options; the callback then rejects bad uses of "-" and
 * stores the run in `chosen`. The run checks the picture's name, loads and compares both fonts,
 * draws the picture if one is wanted, and prints last. Two exceptions carry failures up to
 * run_diff: CompareProblem holds a message still to be printed, while Reported means that a helper
 * has printed it already, so neither is reported twice.
 */
#include "font/diff_command.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "font/difference_report.hpp"
#include "font/font_files.hpp"
#include "format/shown_name.hpp"
#include "imaging/png_file.hpp"
#include "imaging/sheet_raster.hpp"
#include "toolkit/comparison_sheet.hpp"
#include "toolkit/font_comparison.hpp"

namespace quilmar::font {
namespace {

using toolkit::FontView;

struct DiffOptions {
    std::string a;
    std::string b;
    bool json = false;
    // Empty when no picture is asked for; run_diff then skips its checks and the drawing.
    std::string picture;
    int size = 128;
    bool force = false;
};

// A font that cannot be compared, or a picture that cannot be made: the
// message for standard error.
struct CompareProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown once the problem has been reported.
struct Reported {};

// A null from open_input comes with its message already printed, hence Reported. Input that opens
// but is rejected by FontView has no message yet, so its reason travels on in a CompareProblem.
FontView load_font(const std::string& path) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(path);
    if (!file) {
        throw Reported{};
    }
    try {
        return FontView(std::move(file));
    } catch (const std::runtime_error& error) {
        throw CompareProblem(shown_name(path) + " is no font: " + error.what());
    }
}

// The error says only which side failed, so the name has to come from the options: in_first picks
// A, otherwise B.
std::string undecodable_text(const DiffOptions& options, const toolkit::UndecodableGlyph& error) {
    return shown_name(error.in_first ? options.a : options.b) + ": " + error.what();
}

void write_picture(const DiffOptions& options, const FontView& a, const FontView& b,
                   const std::vector<int32_t>& codes) {
    toolkit::Sheet sheet;
    // std::invalid_argument is a logic_error, which run_diff's handler for runtime_error would let
    // through. Turning it into a CompareProblem here gets it reported, with the advice on --size
    // added.
    try {
        sheet = toolkit::comparison_sheet(a, b, codes, options.size);
    } catch (const std::invalid_argument& error) {
        throw CompareProblem(std::string(error.what()) + "; choose a smaller --size");
    }
    // write_whole_file prints its own message when it fails, so only the marker is thrown.
    if (!write_whole_file(options.picture, imaging::encode_png(imaging::rasterize_sheet(sheet)))) {
        throw Reported{};
    }
}

// Everything is worked out, and the picture written, before a line is
// printed: a run that fails prints no differences.
int run_diff(const DiffOptions& options) {
    try {
        // The length test must come first: for a three-character name, size() - 4 wraps round to a
        // huge position and substr throws std::out_of_range, which no handler below catches.
        if (!options.picture.empty() &&
            (options.picture.size() < 4 ||
             options.picture.substr(options.picture.size() - 4) != ".png")) {
            throw CompareProblem("the picture \"" + shown_name(options.picture) +
                                 "\" must end in .png");
        }
        // Both checks print their own refusal, and || stops at the first that does. The input
        // check stands first and takes no force flag, so --force cannot replace A or B with the
        // picture. Doing this before the fonts are loaded spares the comparison when the picture
        // is refused.
        if (!options.picture.empty() &&
            (writes_over_an_input(options.picture, {options.a, options.b}) ||
             refuses_existing_output(options.picture, options.force))) {
            throw Reported{};
        }
        const FontView a = load_font(options.a);
        const FontView b = load_font(options.b);
        std::vector<toolkit::Difference> differences;
        // The drawing is inside this block as well as the comparison, so an UndecodableGlyph from
        // either is reported with the name of its font. The list is declared outside because it is
        // printed after the block.
        try {
            differences = toolkit::compare_fonts(a, b);
            const std::vector<int32_t> codes = toolkit::differing_codes(differences);
            // Fonts that differ in no glyph give an empty code list, and then no picture file is
            // written even with --render.
            if (!options.picture.empty() && !codes.empty()) {
                write_picture(options, a, b, codes);
            }
        } catch (const toolkit::UndecodableGlyph& error) {
            throw CompareProblem(undecodable_text(options, error));
        }
        if (options.json) {
            std::cout << differences_json(options.a, options.b, differences).dump(2) << "\n";
        } else {
            for (const toolkit::Difference& difference : differences) {
                std::cout << difference_line(difference) << "\n";
            }
        }
        // Differences share their exit status with failures; a caller tells them apart by what is
        // on standard output.
        return differences.empty() ? EXIT_DONE : EXIT_PROBLEM;
    } catch (const std::runtime_error& error) {
        report_problem("cannot compare: " + std::string(error.what()));
    } catch (const Reported&) {
        // already on standard error
    }
    return EXIT_PROBLEM;
}

} // namespace

void add_diff_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* command =
        app.add_subcommand("diff", "Compare two fonts glyph by glyph and list where they differ");
    // The parser writes into these fields after this function has returned, so they live on the
    // heap; the callback and the stored run each hold a share that keeps them alive.
    auto options = std::make_shared<DiffOptions>();
    command->add_option("A", options->a, "The first font, - for standard input")
        ->type_name("")
        ->required();
    command->add_option("B", options->b, "The second font, - for standard input")
        ->type_name("")
        ->required();
    command->add_flag("--json", options->json, "Print one JSON object instead of lines");
    command
        ->add_option("--render", options->picture,
                     "Draw each differing glyph of A beside B's over A's, as a PNG picture")
        ->type_name("OUT.png");
    command->add_flag("--force", options->force, "Replace a picture that exists");
    command
        ->add_option("--size", options->size,
                     "Pixels for the longer grid side of either font, in the picture")
        ->capture_default_str()
        ->check(CLI::Range(1, 4096));
    command->footer("Glyphs are compared as they are drawn: contour by contour, point by point\n"
                    "(a curve's control points marked \"control\"), whatever the fonts' types.\n"
                    "One line per difference on standard output, the frame first:\n"
                    "  type: linear -> bezier\n"
                    "  grid: 24 x 36 -> 36 x 24\n"
                    "  characters: 48 to 57 -> 48 to 58\n"
                    "then each glyph's, led by its code (contours and points count from 1):\n"
                    "  58 ':': added                 (only B has it)\n"
                    "  47 '/': missing               (only A has it)\n"
                    "  65 'A': contours: 2 -> 3\n"
                    "  65 'A': contour 1 points: 12 -> 13\n"
                    "  65 'A': contour 1 point 3: (5, 10) -> (6, 10)\n"
                    "--json prints the same as one object: \"same\" and a list \"differences\" of\n"
                    "objects with \"what\", \"code\", \"contour\", \"point\", \"a\" and \"b\".\n"
                    "--render draws one cell per differing code: A's glyph, and beside it B's in\n"
                    "black over A's in light grey; nothing is drawn when no glyph differs.\n"
                    "An existing picture is refused unless --force.\n"
                    "Exit status 0 when the fonts agree; 1 when they differ (the differences on\n"
                    "standard output, nothing on standard error), or when a font cannot be read\n"
                    "or the picture cannot be written (a message on standard error, nothing on\n"
                    "standard output); 2 for bad usage.\n");
    // `chosen` is captured by reference and is assigned during parsing, so it must outlive the
    // parser's use of this callback. The ValidationErrors are thrown here rather than in run_diff
    // so that they count as bad usage.
    command->callback([options, &chosen] {
        if (is_standard_stream(options->a) && is_standard_stream(options->b)) {
            throw CLI::ValidationError("B", "standard input (-) can be read only once");
        }
        if (is_standard_stream(options->picture)) {
            throw CLI::ValidationError("--render",
                                       "the differences go to standard output; name a file");
        }
        chosen = [options] { return run_diff(*options); };
    });
}

} // namespace quilmar::font
