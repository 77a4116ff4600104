/*
 * Adds the check subcommand and runs it over one or more fonts. Parsing only stores the work in
 * the chosen run; run_check then takes the fonts in the order given, and check_one opens, checks
 * and reports each. Findings go out as lines font by font, or are gathered as JSON objects and
 * printed together after the last font. A font that cannot be read fails the run, but the fonts
 * after it are still checked.
 */
#include "font/check_command.hpp"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "font/font_files.hpp"
#include "font/font_list.hpp"
#include "font/progress_option.hpp"
#include "format/shown_name.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/counted.hpp"
#include "toolkit/font_check.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::font {
namespace {

struct CheckOptions {
    std::vector<std::string> font_names;
    bool json = false;
    bool progress = false;
};

void print_lines(const std::string& font_name, const toolkit::FontCheck& check) {
    for (const toolkit::FontProblem& problem : check.problems) {
        // A problem without a code concerns the font's frame and not one glyph, so its line has no
        // label.
        if (problem.code) {
            std::cout << "glyph " << toolkit::character_label(*problem.code) << ": ";
        }
        std::cout << problem.text << "\n";
    }
    const size_t count = check.problems.size();
    if (count == 0) {
        std::cout << shown_name(font_name) << ": no problems in "
                  << toolkit::counted(check.glyph_count, "glyph", "glyphs") << "\n";
    } else {
        std::cout << shown_name(font_name) << ": "
                  << toolkit::counted(static_cast<int64_t>(count), "problem", "problems") << "\n";
    }
}

nlohmann::ordered_json json_of(const std::string& font_name, const toolkit::FontCheck& check) {
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const toolkit::FontProblem& problem : check.problems) {
        // Wrapping the code in a JSON value gives both arms of the conditional a common type; a
        // problem without a code becomes null.
        problems.push_back(
            {{"code", problem.code ? nlohmann::ordered_json(*problem.code) : nullptr},
             {"text", problem.text}});
    }
    // Pairs that start with a string make a JSON object, and ordered_json keeps the keys in this
    // order.
    return {{"file", font_name}, {"glyph_count", check.glyph_count}, {"problems", problems}};
}

// One font's findings, printed as lines or added to `objects`; false when
// it has a problem or cannot be read.
bool check_one(const CheckOptions& options, const std::string& font_name,
               std::vector<nlohmann::ordered_json>& objects) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(font_name);
    if (!file) {
        return false;
    }
    // Declared outside the try block so that it outlives the meter, which is gone before any
    // findings are printed.
    toolkit::FontCheck check;
    try {
        toolkit::ProgressMeter meter(toolkit::progress_wanted(options.progress), "check");
        check = toolkit::check_font(std::move(file), &meter);
    } catch (const toolkit::ReadError& error) {
        report_problem(error.what());
        // No object is added for this font, so with --json there can be fewer objects than font
        // names: two fonts, one of them unreadable, give one object.
        return false;
    }
    if (options.json) {
        objects.push_back(json_of(font_name, check));
    } else {
        print_lines(font_name, check);
    }
    return check.problems.empty();
}

// The findings are the command's result, so they go to standard output.
int run_check(const CheckOptions& options) {
    std::vector<nlohmann::ordered_json> objects;
    bool all_clean = true;
    for (const std::string& font_name : options.font_names) {
        // check_one stands left of && so that it runs for every font. The other way round, the
        // first font with a problem would keep the rest from being checked.
        all_clean = check_one(options, font_name, objects) && all_clean;
    }
    if (options.json) {
        print_json_results(options.font_names, objects);
    }
    // Output that could not be written gives status 1 even when every font is clean.
    return standard_output_written() && all_clean ? EXIT_DONE : EXIT_PROBLEM;
}

} // namespace

void add_check_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* check =
        app.add_subcommand("check", "Decode every glyph of fonts and report every problem found");
    // Shared because the parser fills the fields and the stored run reads them after this function
    // has returned; the callback and the run each hold a share.
    auto options = std::make_shared<CheckOptions>();
    check->add_option("FONT", options->font_names, "The font files, - for standard input")
        ->type_name("")
        ->required();
    check->add_flag("--json", options->json, "Print the findings as JSON instead of lines");
    add_progress_flag(check, options->progress);
    check->footer(
        std::string("Reports, one per line on standard output and each with its glyph's character\n"
                    "code: a frame that does not fit the file, offsets that are not back to back,\n"
                    "coded lengths over 16384, a file that ends early, glyphs that do not decode\n"
                    "(unknown commands among them), points outside the grid and a checksum that\n"
                    "does not agree. A damaged glyph does not stop the check. Each font's lines\n"
                    "end with one that names it and counts its problems.\n"
                    "--json prints for each font an object with \"file\", \"glyph_count\" and\n"
                    "\"problems\", a list of objects with \"code\" (null for the frame's) and "
                    "\"text\";\n") +
        JSON_RESULTS_NOTE +
        "Exit status 0 when every font is clean, 1 when a problem is found or a file\n"
        "cannot be read, 2 for bad usage.\n");
    check->callback([options, &chosen] {
        // Done while parsing, so that naming - twice ends as bad usage, status 2, before any font
        // is opened.
        expect_standard_input_once(options->font_names);
        chosen = [options] { return run_check(*options); };
    });
}

} // namespace quilmar::font
