/*
 * Registers the subcommand that writes a font as a UFO directory, and runs it after parsing. The
 * run first decides whether the output name may be used, then opens the font, and only then
 * creates anything on disk. The UFO is written into the temporary path of a DirectoryOutput, and
 * its commit moves the result onto the name. Any std::runtime_error before that move unwinds
 * through the DirectoryOutput, whose destructor removes the unfinished directory.
 */
#include "font/export_command.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

#include "font/directory_output.hpp"
#include "font/font_files.hpp"
#include "font/progress_option.hpp"
#include "format/shown_name.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "toolkit/font_view.hpp"
#include "ufo/ufo_writer.hpp"

namespace quilmar::font {
namespace {

namespace fs = std::filesystem;

struct ExportOptions {
    std::string font;
    std::string out;
    // Empty until --family is given; names_of then falls back on the file name.
    std::string family;
    std::string style = "Regular";
    bool force = false;
    bool progress = false;
};

// lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
// existing.
bool name_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Whether replacing `out` would remove the font: it is the font, or a
// directory that holds it. Standard input is no file it could hold.
bool holds_font(const std::string& out, const std::string& font) {
    if (is_standard_stream(font)) {
        return false;
    }
    // An `out` that cannot be resolved, such as a dangling link, is taken to hold nothing.
    std::error_code error;
    const fs::path holder = fs::canonical(out, error);
    if (error) {
        return false;
    }
    // Walks from the font up through its parents, with links resolved on both sides so that
    // different spellings of a path compare equal. For the font /w/a.ufo/f and the output
    // /w/a.ufo, the first step compares /w/a.ufo/f, the second /w/a.ufo, which matches.
    for (fs::path p = fs::weakly_canonical(font, error); !error && p.has_relative_path();
         p = p.parent_path()) {
        if (p == holder) {
            return true;
        }
    }
    return false;
}

// Why the output may not be written, or nothing.
std::optional<std::string> refused_output(const ExportOptions& options) {
    if (!name_exists(options.out)) {
        return std::nullopt;
    }
    // Asked before the force flag, so --force cannot make an export delete its own input.
    if (holds_font(options.out, options.font)) {
        return shown_name(options.out) + " is the font itself or holds it";
    }
    if (!options.force) {
        return shown_name(options.out) + " exists; --force replaces it";
    }
    return std::nullopt;
}

// stem() drops the directory and the last extension: "fonts/Sans.v2.chr" gives the family
// "Sans.v2".
ufo::UfoNames names_of(const ExportOptions& options) {
    const std::string family =
        options.family.empty() ? fs::path(options.font).stem().string() : options.family;
    return {family, options.style};
}

// The font, or nothing after a report.
std::optional<toolkit::FontView> open_font(const std::string& path) {
    // open_input has already printed the reason when it returns null; a rejected font is reported
    // below instead.
    std::shared_ptr<toolkit::FontBytes> file = open_input(path);
    if (!file) {
        return std::nullopt;
    }
    try {
        return toolkit::FontView(std::move(file));
    } catch (const std::runtime_error& error) {
        report_problem(shown_name(path) + " is no font: " + error.what());
    }
    return std::nullopt;
}

int run_export(const ExportOptions& options) {
    // Refusing first means that standard input is not read, and no temporary directory made, for
    // an output that could not be used.
    if (const auto refusal = refused_output(options)) {
        report_problem(*refusal);
        return EXIT_PROBLEM;
    }
    const std::optional<toolkit::FontView> font = open_font(options.font);
    if (!font) {
        return EXIT_PROBLEM;
    }
    try {
        // The export is short: an interruption waits until the new directory
        // is in place or removed, so that none is ever left half made.
        const InterruptsHeld held;
        // Declared after `held`, so it is destroyed before it: an uncommitted directory is removed
        // while interruptions are still held back. Unwinding also finishes before the handler
        // below prints its message.
        DirectoryOutput output(options.out);
        toolkit::ProgressMeter meter(toolkit::progress_wanted(options.progress), "export",
                                     font->header.glyph_count());
        ufo::write_ufo(*font, names_of(options), output.path(), &meter);
        meter.finish();
        // The force flag goes along because an entry may have appeared under the name since
        // refused_output looked; without the flag, commit refuses to replace it.
        output.commit(options.force);
        // Must follow commit, which throws when the output could not be moved into place.
        mark_output_committed();
        return EXIT_DONE;
    } catch (const std::runtime_error& error) {
        report_problem(shown_name(options.font) + " -> " + shown_name(options.out) + ": " +
                       error.what());
    }
    return EXIT_PROBLEM;
}

} // namespace

void add_export_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* command = app.add_subcommand(
        "export", "Write a font as a UFO 3 font source, for font editors and compilers");
    // Shared with the callback and the stored run, since parsing and the export both happen after
    // this function has returned.
    auto options = std::make_shared<ExportOptions>();
    command->add_option("FONT", options->font, "The font to export, - for standard input")
        ->required();
    command->add_option("OUT", options->out, "The UFO directory to make, such as font.ufo")
        ->required();
    command
        ->add_option("--family", options->family,
                     "The family name; by default the font's file name without its extension")
        ->type_name("NAME");
    command->add_option("--style", options->style, "The style name")
        ->type_name("NAME")
        ->capture_default_str();
    command->add_flag("--force", options->force, "Replace an OUT that exists");
    add_progress_flag(command, options->progress);
    command->footer(
        "Each glyph becomes a .glif file named for its character code (uni0041; code_minus5\n"
        "for a negative code, which has no Unicode value), as wide as the grid, with its\n"
        "outline's straight and cubic segments; a contour that ends where it starts is\n"
        "closed, any other stays open. Units per em and the ascender are the grid's\n"
        "height, the descender 0.\n"
        "The UFO is made in a temporary directory beside OUT and moved onto OUT once\n"
        "complete; an existing OUT is refused unless --force, and replaced only then.\n"
        "A failed export leaves nothing behind.\n"
        "Compiling it into OpenType, for example:\n"
        "  fontforge -lang=ff -c 'Open($1); Generate($2)' font.ufo font.otf\n"
        "Exit status 0 when the UFO is in place, 1 on a failure, 2 for bad usage.\n");
    command->callback([options, &chosen] {
        if (is_standard_stream(options->out)) {
            throw CLI::ValidationError("OUT", "a UFO is a directory; - (standard output) is none");
        }
        // The stem of "-" is "-" itself, which would otherwise become the family name.
        if (is_standard_stream(options->font) && options->family.empty()) {
            throw CLI::ValidationError("--family",
                                       "a font from standard input (-) has no file name to "
                                       "name its family; give --family");
        }
        chosen = [options] { return run_export(*options); };
    });
}

} // namespace quilmar::font
