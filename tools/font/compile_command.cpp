#include "font/compile_command.hpp"

#include <memory>

#include "font/font_files.hpp"
#include "format/fatal_error.hpp"
#include "toolkit/font_compiler.hpp"
#include "toolkit/shown_name.hpp"

namespace quilmar::font {
namespace {

struct CompileOptions {
    std::string text_name;
    std::string font_name;
};

int run_compile(const CompileOptions& options) {
    if (writes_over_an_input(options.font_name, {options.text_name})) {
        return EXIT_PROBLEM;
    }
    std::optional<Bytes> text = read_whole_file(options.text_name);
    if (!text) {
        return EXIT_PROBLEM;
    }
    Bytes font;
    try {
        font =
            toolkit::compile_font(toolkit::read_font_text(std::string(text->begin(), text->end())));
    } catch (const toolkit::TextError& error) {
        report_problem(toolkit::shown_name(options.text_name) + ":" + std::to_string(error.line) +
                       ":" + std::to_string(error.column) + ": " + error.what());
        return EXIT_PROBLEM;
    } catch (const FatalError& error) {
        report_problem(toolkit::shown_name(options.text_name) + ": " + error.message);
        return EXIT_PROBLEM;
    }
    return write_whole_file(options.font_name, font) ? EXIT_DONE : EXIT_PROBLEM;
}

} // namespace

void add_compile_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* compile = app.add_subcommand("compile", "Make the font that a text form describes");
    auto options = std::make_shared<CompileOptions>();
    compile->add_option("TEXT", options->text_name, "The font in text form")
        ->type_name("")
        ->required();
    compile->add_option("-o,--output", options->font_name, "The font file to write")
        ->type_name("FONT")
        ->required();
    compile->footer(
        "The font gets a code tree built from its own glyphs and the checksum of its\n"
        "records. An error in the text is reported as TEXT:LINE:COLUMN: what was\n"
        "expected, and no font is written (an existing one stays as it was).\n"
        "Exit status 0 on success, 1 on an error in the text or a failure, 2 for bad usage.\n");
    compile->callback([options, &chosen] { chosen = [options] { return run_compile(*options); }; });
}

} // namespace quilmar::font
