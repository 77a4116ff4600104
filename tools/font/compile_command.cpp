/*
 * Compiles a font's text form and writes the font to a file or to standard output. run_compile
 * first refuses unsuitable output names, then opens the text and lets compile_font pass the font's
 * bytes to a FontOutput through a callback. FontOutput creates its file at the first write, and
 * only the commit after a complete compilation finishes the job. Every failure on the way ends in
 * status 1, with a message that names the text or the output, whichever was at fault.
 */
#include "font/compile_command.hpp"

#include <cstdio>
#include <memory>
#include <optional>

#include "font/font_files.hpp"
#include "font/progress_option.hpp"
#include "format/fatal_error.hpp"
#include "format/shown_name.hpp"
#include "platform/output_file.hpp"
#include "toolkit/font_compiler.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::font {
namespace {

struct CompileOptions {
    std::string text_name;
    std::string font_name;
    bool progress = false;
    bool force = false;
};

// The output could not be written; what() names it.
struct OutputProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Made with the font's first bytes, so that nothing is created for a text
// that does not compile. The compiler writes only once the whole text has
// compiled, so standard output ("-") never gets part of a font either.
class FontOutput {
  public:
    explicit FontOutput(const std::string& name) : name_(name) {}

    void write(const uint8_t* bytes, size_t length) {
        if (is_standard_stream(name_)) {
            // Once it fails, nothing more is written; the failure is reported.
            stdout_failed_ = stdout_failed_ || !write_standard_output(bytes, length);
            return;
        }
        try {
            // Only the first call creates the file; later calls go on writing to the same one.
            if (!file_) {
                file_.emplace();
                file_->create(name_);
            }
            file_->write(bytes, length);
        } catch (const FatalError& error) {
            // Rethrown as another type so that run_compile's handler for FatalError, which puts
            // the text's name in front, does not blame the text for a failed output.
            throw OutputProblem(shown_name(name_) + ": " + message_with_reason(error));
        }
    }

    // After the first write; false after a report that standard output
    // failed.
    bool commit() {
        if (is_standard_stream(name_)) {
            return !stdout_failed_ && standard_output_written();
        }
        try {
            // Needs the file that write() made, so commit() must not be called before a write. If
            // finish() throws, the commit is not reached.
            file_->finish();
            file_->commit();
            return true;
        } catch (const FatalError& error) {
            throw OutputProblem(shown_name(name_) + ": " + message_with_reason(error));
        }
    }

  private:
    std::string name_;
    std::optional<OutputFile> file_;
    bool stdout_failed_ = false;
};

int run_compile(const CompileOptions& options) {
    // Both tests come before anything is opened. --force reaches only the second, so it does not
    // permit writing over the text being compiled.
    if (writes_over_an_input(options.font_name, {options.text_name}) ||
        refuses_existing_output(options.font_name, options.force)) {
        return EXIT_PROBLEM;
    }
    std::optional<toolkit::TextSource> source = open_text_input(options.text_name);
    if (!source) {
        return EXIT_PROBLEM;
    }
    try {
        toolkit::FontTextReader text(std::move(*source));
        // Lives inside the try block, so an exception from the compiler destroys it with commit()
        // never called.
        FontOutput output(options.font_name);
        toolkit::ProgressMeter meter(toolkit::progress_wanted(options.progress), "compile");
        toolkit::compile_font(
            text, [&output](const uint8_t* bytes, size_t length) { output.write(bytes, length); },
            &meter);
        // The meter is ended before the commit, which may still have a failure to report.
        meter.finish();
        return output.commit() ? EXIT_DONE : EXIT_PROBLEM;
    } catch (const toolkit::TextError& error) {
        // The place comes first, as in font.qtext:3:7: followed by what was expected.
        report_problem(shown_name(options.text_name) + ":" + std::to_string(error.line) + ":" +
                       std::to_string(error.column) + ": " + error.what());
    } catch (const FatalError& error) {
        // Failures of the output arrive as OutputProblem, so one that gets here did not come from
        // FontOutput and is reported under the text's name.
        report_problem(shown_name(options.text_name) + ": " + message_with_reason(error));
    } catch (const std::runtime_error& error) {
        // An OutputProblem ends up here; its message already names the output, so nothing is put
        // in front.
        report_problem(error.what());
    }
    return EXIT_PROBLEM;
}

} // namespace

void add_compile_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* compile = app.add_subcommand("compile", "Make the font that a text form describes");
    auto options = std::make_shared<CompileOptions>();
    compile->add_option("TEXT", options->text_name, "The font in text form, - for standard input")
        ->type_name("")
        ->required();
    compile
        ->add_option("-o,--output", options->font_name,
                     "The font file to write, - for standard output")
        ->type_name("FONT")
        ->required();
    add_progress_flag(compile, options->progress);
    compile->add_flag("--force", options->force, "Replace a FONT that exists");
    compile->footer(
        "The font gets a code tree built from its own glyphs and the checksum of its\n"
        "records. An error in the text is reported as TEXT:LINE:COLUMN: what was\n"
        "expected, and no font is written (an existing one stays as it was).\n"
        "An existing FONT is refused unless --force; -o - writes the font to standard\n"
        "output once it is complete.\n"
        "Exit status 0 on success, 1 on an error in the text or a failure, 2 for bad usage.\n");
    compile->callback([options, &chosen] { chosen = [options] { return run_compile(*options); }; });
}

} // namespace quilmar::font
