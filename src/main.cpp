// quilmar [IN [OUT]]: turns every glyph of the font IN a quarter turn and
// writes the result to OUT. Exit status 0 exactly when the new font is in
// place, 1 after any fatal report (or a console that fails before that).
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/console.hpp"
#include "conversion/conversion.hpp"
#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/large_blocks.hpp"
#include "platform/stack_depth.hpp"
#include "platform/standard_descriptors.hpp"

namespace {

constexpr const char* USAGE =
    "Usage: quilmar [INPUT [OUTPUT]]\n"
    "\n"
    "Turns every glyph of the font INPUT a quarter turn inside its grid and\n"
    "writes the turned font, of the same type, to OUTPUT. A name that is not\n"
    "given is asked for; an existing OUTPUT is replaced only after a Y key.\n"
    "\n"
    "Exit status:\n"
    "  0  the new font is in place (with or without the checksum warning)\n"
    "  1  a fatal report (Abort! included), or the console failed before the\n"
    "     font was in place; OUTPUT is unchanged\n"
    "\n"
    "Options, each only as the one argument:\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "Any other argument is a file name (a font named --help is ./--help).\n"
    "\n"
    "The manual page quilmar(1) and the README, installed in\n" QUILMAR_DOC_DIR
    ", describe the tool and the font format.\n";

// Only a lone -h, --help or --version is an option; everything else keeps
// its meaning as a file name.
bool answer_option(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return false;
    }
    if (args[0] == "-h" || args[0] == "--help") {
        std::fputs(USAGE, stdout);
        return true;
    }
    if (args[0] == "--version") {
        std::fputs("quilmar " QUILMAR_VERSION "\n", stdout);
        return true;
    }
    return false;
}

int report_resources_exhausted(int line) {
    quilmar::print_fatal_report(
        stdout, quilmar::FatalError(quilmar::msg::MEMORY_ALLOCATION, quilmar::QUILMAR, line));
    std::fflush(stdout);
    return 1;
}

} // namespace

// Memory that runs out in the conversion is reported by the conversion;
// the same report is printed here for memory that runs out around it (the
// stack's depth, the arguments) and for a thread that the standard library
// could not start where nothing goes on without it. The temporary output,
// if any, is removed by its owner as the exception passes.
int main(int argc, char** argv) try {
    if (!quilmar::open_closed_standard_descriptors()) {
        return 1;
    }
    if (!quilmar::reserve_stack_depth()) {
        return report_resources_exhausted(__LINE__);
    }
    quilmar::keep_large_blocks_until_exit();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (answer_option(args)) {
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    quilmar::install_interrupt_cleanup();
    try {
        const quilmar::FinishedConversion finished = quilmar::run_conversion(args);
        // The font is in place: a console that fails now changes nothing.
        std::fflush(stdout);
        if (finished.holds_threads()) {
            // The kernel ends the sleeping threads and takes back the memory
            // at once, sooner than the run could give them back itself.
            std::_Exit(0);
        }
    } catch (const quilmar::FatalError& error) {
        quilmar::print_fatal_report(stdout, error);
        std::fflush(stdout);
        quilmar::print_fatal_reason(stderr, error, "quilmar");
        return 1;
    } catch (const quilmar::ConsoleFailure&) {
        return 1;
    }
    return 0;
} catch (const std::bad_alloc&) {
    return report_resources_exhausted(__LINE__);
} catch (const std::system_error&) {
    return report_resources_exhausted(__LINE__);
}
