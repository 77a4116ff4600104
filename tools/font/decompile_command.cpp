#include "font/decompile_command.hpp"

#include <iostream>
#include <memory>
#include <stdexcept>

#include "font/font_files.hpp"
#include "toolkit/font_compiler.hpp"
#include "toolkit/shown_name.hpp"

namespace quilmar::font {
namespace {

struct DecompileOptions {
    std::string font_name;
    std::string text_name; // empty: standard output
};

int run_decompile(const DecompileOptions& options) {
    if (!options.text_name.empty() &&
        writes_over_an_input(options.text_name, {options.font_name})) {
        return EXIT_PROBLEM;
    }
    std::optional<Bytes> file = read_whole_file(options.font_name);
    if (!file) {
        return EXIT_PROBLEM;
    }
    std::string text;
    try {
        const toolkit::FontView font(std::move(*file));
        text = toolkit::write_font_text(font.header, toolkit::decompile_font(font));
    } catch (const std::runtime_error& error) {
        report_problem(toolkit::shown_name(options.font_name) + ": " + error.what() +
                       " (quilmar-font check lists every problem)");
        return EXIT_PROBLEM;
    }
    if (options.text_name.empty()) {
        std::cout << text << std::flush;
        if (!std::cout) {
            report_problem("cannot write the text to standard output");
            return EXIT_PROBLEM;
        }
        return EXIT_DONE;
    }
    return write_whole_file(options.text_name, Bytes(text.begin(), text.end())) ? EXIT_DONE
                                                                                : EXIT_PROBLEM;
}

} // namespace

void add_decompile_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* decompile =
        app.add_subcommand("decompile", "Write a font in its text form, for reading and editing");
    auto options = std::make_shared<DecompileOptions>();
    decompile->add_option("FONT", options->font_name, "The font file")->type_name("")->required();
    decompile
        ->add_option("-o,--output", options->text_name,
                     "Write the text here instead of to standard output")
        ->type_name("TEXT");
    decompile->footer("Every glyph must decode inside its grid. The text form is described in\n"
                      "docs/text-form.md; compile turns it back into the font.\n"
                      "Exit status 0 on success, 1 on a failure, 2 for bad usage.");
    decompile->callback(
        [options, &chosen] { chosen = [options] { return run_decompile(*options); }; });
}

} // namespace quilmar::font
