#include "font/check_command.hpp"

#include <iostream>
#include <memory>

#include "font/font_files.hpp"
#include "format/shown_name.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/counted.hpp"
#include "toolkit/font_check.hpp"

namespace quilmar::font {
namespace {

// The findings are the command's result, so they go to standard output.
int run_check(const std::string& font_name) {
    std::shared_ptr<toolkit::FontBytes> file = open_input(font_name);
    if (!file) {
        return EXIT_PROBLEM;
    }
    toolkit::FontCheck check;
    try {
        check = toolkit::check_font(std::move(file));
    } catch (const toolkit::ReadError& error) {
        report_problem(error.what());
        return EXIT_PROBLEM;
    }
    for (const toolkit::FontProblem& problem : check.problems) {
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
        std::cout << shown_name(font_name) << ": " << count
                  << (count == 1 ? " problem" : " problems") << "\n";
    }
    return standard_output_written() && count == 0 ? EXIT_DONE : EXIT_PROBLEM;
}

} // namespace

void add_check_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* check =
        app.add_subcommand("check", "Decode every glyph of a font and report every problem found");
    auto font_name = std::make_shared<std::string>();
    check->add_option("FONT", *font_name, "The font file, - for standard input")
        ->type_name("")
        ->required();
    check->footer("Reports, one per line on standard output and each with its glyph's character\n"
                  "code: a frame that does not fit the file, offsets that are not back to back,\n"
                  "coded lengths over 16384, a file that ends early, glyphs that do not decode\n"
                  "(unknown commands among them), points outside the grid and a checksum that\n"
                  "does not agree. A damaged glyph does not stop the check.\n"
                  "Exit status 0 for a clean font, 1 when a problem is found or the file cannot\n"
                  "be read, 2 for bad usage.\n");
    check->callback(
        [font_name, &chosen] { chosen = [font_name] { return run_check(*font_name); }; });
}

} // namespace quilmar::font
