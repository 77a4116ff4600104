#include "font/rotate_command.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "driver/batch_conversion.hpp"
#include "driver/console.hpp"
#include "driver/interrupt_cleanup.hpp"
#include "font/font_files.hpp"
#include "format/fatal_error.hpp"
#include "toolkit/shown_name.hpp"

namespace quilmar::font {
namespace {

struct RotateOptions {
    std::vector<std::string> names;
    std::string out_dir;
    int turns = 1;
    bool force = false;
    bool progress = false;
};

// One font; false after its problem is reported.
bool rotate_one(const RotateOptions& options, const std::string& in, const std::string& out) {
    BatchConversion job{in, out, options.turns, options.force, options.progress};
    const std::string in_shown = toolkit::shown_name(in);
    const std::string out_shown = toolkit::shown_name(out);
    try {
        const bool agree = run_batch_conversion(job);
        if (options.progress) {
            std::fflush(stdout);
        }
        if (!agree) {
            report_problem(in_shown + ": Warning : check-sums do not agree !");
        }
        return true;
    } catch (const OutputExists&) {
        std::fflush(stdout);
        report_problem(out_shown + " exists; --force replaces it");
    } catch (const FatalError& error) {
        std::fflush(stdout);
        report_problem(in_shown + " -> " + out_shown + ": " + error.message);
    } catch (const ConsoleFailure& failure) {
        report_problem(in_shown + " -> " + out_shown + ": " + failure.what());
    }
    return false;
}

int run_rotate(const RotateOptions& options) {
    if (options.out_dir.empty()) {
        return rotate_one(options, options.names[0], options.names[1]) ? EXIT_DONE : EXIT_PROBLEM;
    }
    // The batch is done only once its last font is in place; a signal
    // before that ends it as interrupted.
    expect_committed_outputs(static_cast<int>(options.names.size()));
    bool all_done = true;
    for (const std::string& in : options.names) {
        const std::string name = std::filesystem::path(in).filename().string();
        const std::string out = (std::filesystem::path(options.out_dir) / name).string();
        all_done = rotate_one(options, in, out) && all_done;
    }
    return all_done ? EXIT_DONE : EXIT_PROBLEM;
}

// An empty DIR (an unset shell variable, say) names no directory; taken
// as none given, it would turn the fonts to turn into IN and OUT.
const CLI::Validator NAMED_DIRECTORY(
    [](std::string& text) {
        return text.empty() ? std::string("an empty name is no directory") : "";
    },
    "");

} // namespace

void add_rotate_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* rotate = app.add_subcommand(
        "rotate", "Turn fonts a quarter turn, as quilmar does, without its dialogue");
    auto options = std::make_shared<RotateOptions>();
    rotate
        ->add_option("IN OUT", options->names,
                     "The font and where its turned font goes; with\n"
                     "--out-dir, the fonts to turn")
        ->type_name("")
        ->required();
    rotate->add_option("--turns", options->turns, "Quarter turns, 1 to 3 (default 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 3));
    rotate
        ->add_option("--out-dir", options->out_dir,
                     "Write each turned font into DIR under its own file name")
        ->type_name("DIR")
        ->check(NAMED_DIRECTORY);
    rotate->add_flag("--force", options->force, "Replace outputs that exist");
    rotate->add_flag("--progress", options->progress,
                     "Show quilmar's progress and result lines on standard output");
    rotate->footer(
        "Forms: rotate [OPTIONS] IN OUT, and rotate [OPTIONS] --out-dir DIR IN...\n"
        "One turn writes byte for byte the font that quilmar IN OUT writes; two and three\n"
        "turns the font of running it two and three times, without the fonts in between.\n"
        "An existing output is refused unless --force. Problems go to standard error with\n"
        "quilmar's own messages, and an output is only ever replaced by a complete font.\n"
        "With --out-dir a font that fails is reported and the others are still turned.\n"
        "Exit status 0 when every font was turned, 1 when one failed, 2 for bad usage.\n");
    rotate->callback([options, &chosen] {
        const size_t given = options->names.size();
        if (options->out_dir.empty() && given != 2) {
            throw CLI::ValidationError("IN OUT", "expected IN and OUT, or --out-dir DIR and IN...");
        }
        chosen = [options] { return run_rotate(*options); };
    });
}

} // namespace quilmar::font
