/*
 * Registers the rotate subcommand and carries it out over one or more fonts. Parsing fills a
 * shared RotateOptions, and the parse callback stores the run in `chosen` without starting it. The
 * run pairs each input with its output, checks the whole list, makes the directory if one was
 * asked for and then turns the fonts one after another. The checks precede the first change on
 * disk, so a refused batch leaves nothing behind, while a font that fails later changes the exit
 * status and lets the rest go on.
 */
#include "font/rotate_command.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "conversion/batch_conversion.hpp"
#include "conversion/console.hpp"
#include "font/font_files.hpp"
#include "format/fatal_error.hpp"
#include "format/shown_name.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace quilmar::font {
namespace {

// `names` has two readings: with an empty `out_dir` it is exactly one input and its output,
// otherwise each entry is an input.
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
    const std::string in_shown = shown_name(in);
    const std::string out_shown = shown_name(out);
    try {
        const bool agree = run_batch_conversion(job);
        // Standard output is buffered apart from standard error, so the progress lines are pushed
        // out before a warning can follow them.
        if (options.progress) {
            std::fflush(stdout);
        }
        // Differing checksums are a warning: the font still counts as done and the exit status
        // stays unaffected.
        if (!agree) {
            report_problem(in_shown + ": Warning : check-sums do not agree !");
        }
        return true;
    } catch (const OutputExists&) {
        // Flushed first so that lines already printed for this font appear ahead of the problem.
        std::fflush(stdout);
        report_problem(out_shown + " exists; --force replaces it");
    } catch (const FatalError& error) {
        std::fflush(stdout);
        report_problem(in_shown + " -> " + out_shown + ": " + message_with_reason(error));
    } catch (const ConsoleFailure& failure) {
        report_problem(in_shown + " -> " + out_shown + ": " + failure.what());
    }
    return false;
}

// The pairs of input and output, in the order given.
std::vector<std::pair<std::string, std::string>> jobs_of(const RotateOptions& options) {
    // Indexing both names relies on the parse callback, which refuses any count but two when there
    // is no output directory.
    if (options.out_dir.empty()) {
        return {{options.names[0], options.names[1]}};
    }
    std::vector<std::pair<std::string, std::string>> jobs;
    for (const std::string& in : options.names) {
        // The input's own directories are dropped: a/x.fnt with --out-dir out becomes out/x.fnt.
        const std::string name = std::filesystem::path(in).filename().string();
        jobs.emplace_back(in, (std::filesystem::path(options.out_dir) / name).string());
    }
    return jobs;
}

// Two inputs of one file name would land on one output, the second font
// silently replacing the first: refused before anything is written.
bool outputs_collide(const std::vector<std::pair<std::string, std::string>>& jobs) {
    std::map<std::string, std::string> input_of;
    for (const auto& [in, out] : jobs) {
        // emplace leaves an existing entry alone, so on a clash `earlier` still points at the
        // first input, and the message can name both. For example, a/x.fnt and b/x.fnt both map to
        // out/x.fnt.
        const auto [earlier, added] = input_of.emplace(out, in);
        if (!added) {
            report_problem(shown_name(earlier->second) + " and " + shown_name(in) +
                           " would both be turned into " + shown_name(out) + "; nothing written");
            return true;
        }
    }
    return false;
}

// The output directory, made with its parents when it is missing.
bool make_out_dir(const std::string& out_dir) {
    std::error_code error;
    // The error_code overload reports failure without throwing, and a directory that already
    // exists is no error.
    std::filesystem::create_directories(out_dir, error);
    if (error) {
        report_problem("cannot make the directory " + shown_name(out_dir) + ": " + error.message());
        return false;
    }
    return true;
}

// Expects options that passed the parse callback. The order matters: collisions are bad usage and
// come first, then outputs that are inputs, then the directory, then the fonts.
int run_rotate(const RotateOptions& options) {
    const auto jobs = jobs_of(options);
    if (outputs_collide(jobs)) {
        return EXIT_USAGE;
    }
    // All inputs are gathered because an output may clash with the input of another pair, not just
    // its own.
    std::vector<std::string> inputs;
    for (const auto& job : jobs) {
        inputs.push_back(job.first);
    }
    // Every output is checked before the first font is turned: a batch
    // writes nothing when one of its outputs is one of its inputs.
    for (const auto& job : jobs) {
        if (writes_over_an_input(job.second, inputs)) {
            return EXIT_PROBLEM;
        }
    }
    // Made after the checks, so that a refused batch does not leave an empty directory.
    if (!options.out_dir.empty() && !make_out_dir(options.out_dir)) {
        return EXIT_PROBLEM;
    }
    // The run is done only once its last font is in place; a signal before
    // that ends it as interrupted.
    expect_committed_outputs(static_cast<int>(jobs.size()));
    bool all_done = true;
    for (const auto& [in, out] : jobs) {
        // rotate_one stands left of the && so that it still runs after an earlier font has failed;
        // swapped, the first failure would skip the others.
        all_done = rotate_one(options, in, out) && all_done;
    }
    return all_done ? EXIT_DONE : EXIT_PROBLEM;
}

// An empty DIR (an unset shell variable, say) names no directory; taken
// as none given, it would turn the fonts to turn into IN and OUT.
const CLI::Validator NAMED_DIRECTORY(
    [](std::string& text) {
        // A CLI11 validator accepts by returning an empty string; other text is the error shown.
        return text.empty() ? std::string("an empty name is no directory") : "";
    },
    "");

} // namespace

void add_rotate_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* rotate = app.add_subcommand(
        "rotate", "Turn fonts a quarter turn, as quilmar does, without its dialogue");
    // Shared because CLI11 keeps references to these fields and fills them when it parses, after
    // this function has returned. The callback and the stored run hold copies of the pointer,
    // which keep the options alive.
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
        "Each glyph turns clockwise (y grows upwards) inside its own box, and the box\n"
        "lands so that its distance from the left edge becomes its distance from the\n"
        "bottom, and its distance from the bottom its distance from the right: an L in\n"
        "the bottom-left corner comes out in the bottom-right corner.\n"
        "An existing output is refused unless --force, and an output that is the same file\n"
        "as one of the inputs (also through a link) always: unlike quilmar, rotate does not\n"
        "turn a font in place, and a batch with such an output writes nothing.\n"
        "Problems go to standard error with quilmar's own messages, and an output is only\n"
        "ever replaced by a complete font.\n"
        "With --out-dir, DIR is made when missing; two inputs of the same file name are\n"
        "refused before anything is written (exit status 2), and a font that fails is\n"
        "reported while the others are still turned.\n"
        "Exit status 0 when every font was turned, 1 when one failed, 2 for bad usage.\n");
    // `chosen` is captured by reference and must outlive the parsing.
    rotate->callback([options, &chosen] {
        const size_t given = options->names.size();
        // How many names are right depends on --out-dir, so it is checked here, once all options
        // are read. With a directory, one name or more will do, which required() already ensures.
        if (options->out_dir.empty() && given != 2) {
            throw CLI::ValidationError("IN OUT", "expected IN and OUT, or --out-dir DIR and IN...");
        }
        chosen = [options] { return run_rotate(*options); };
    });
}

} // namespace quilmar::font
