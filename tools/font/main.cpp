// quilmar-font COMMAND ...: the companion tool for quilmar fonts. Results
// go to standard output and problems to standard error; exit status 0 on
// success, 1 on a problem found or a failure, 2 on bad usage.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <system_error>

#include "font/before_main.hpp"
#include "font/check_command.hpp"
#include "font/command.hpp"
#include "font/compile_command.hpp"
#include "font/coverage_command.hpp"
#include "font/decompile_command.hpp"
#include "font/diff_command.hpp"
#include "font/export_command.hpp"
#include "font/font_files.hpp"
#include "font/import_command.hpp"
#include "font/info_command.hpp"
#include "font/render_command.hpp"
#include "font/rotate_command.hpp"
#include "font/show_command.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/stack_depth.hpp"
#include "platform/standard_descriptors.hpp"

namespace {

using quilmar::font::CommandRun;

// `help [COMMAND]`: the program's help, or one command's.
void add_help_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* help = app.add_subcommand("help", "Show the commands, or one command's help");
    auto topic = std::make_shared<std::string>();
    help->add_option("COMMAND", *topic, "The command to explain");
    help->callback([&app, topic, &chosen] {
        chosen = [&app, topic] {
            const CLI::App* shown = &app;
            if (!topic->empty()) {
                try {
                    shown = app.get_subcommand(*topic);
                } catch (const CLI::OptionNotFound&) {
                    std::cerr << "quilmar-font: no command \"" << *topic
                              << "\"; \"quilmar-font help\" lists them\n";
                    return quilmar::font::EXIT_USAGE;
                }
            }
            // App::help() would describe the help command itself, the one
            // that was parsed; the formatter describes any app as asked.
            const std::string usage_name =
                shown == &app ? app.get_name() : app.get_name() + " " + shown->get_name();
            std::cout << app.get_formatter()->make_help(shown, usage_name,
                                                        CLI::AppFormatMode::Normal);
            return quilmar::font::standard_output_written() ? quilmar::font::EXIT_DONE
                                                            : quilmar::font::EXIT_PROBLEM;
        };
    });
}

// A first argument that is neither an option nor a command: CLI11 would
// only say that a command is required.
bool names_unknown_command(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        return false;
    }
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->check_name(argv[1])) {
            return false;
        }
    }
    std::cerr << "quilmar-font: no command \"" << argv[1]
              << "\"; \"quilmar-font help\" lists them\n";
    return true;
}

} // namespace

// Memory or a thread that runs out anywhere ends the command here, once
// its temporary outputs are removed by their owners on the way. The
// report itself allocates nothing.
int main(int argc, char** argv) try {
    quilmar::font::main_has_begun();
    // Before anything is opened, so that no file lands on 0, 1 or 2.
    if (!quilmar::open_closed_standard_descriptors()) {
        return quilmar::font::EXIT_PROBLEM;
    }
    if (!quilmar::reserve_stack_depth()) {
        std::fputs("quilmar-font: out of memory\n", stderr);
        return quilmar::font::EXIT_PROBLEM;
    }
    CLI::App app{"Inspect, check, edit, convert, import and render quilmar fonts.", "quilmar-font"};
    app.require_subcommand(1, 1);
    app.footer("Each command's help: quilmar-font help COMMAND.\n"
               "Exit status: 0 success, 1 a problem found or a failure, 2 bad usage.\n"
               "The manual page quilmar-font(1) and the README, installed in\n" QUILMAR_DOC_DIR
               ", describe the commands and the font format.");
    app.set_version_flag("--version", "quilmar-font " QUILMAR_VERSION);
    CommandRun chosen;
    add_help_command(app, chosen);
    quilmar::font::add_info_command(app, chosen);
    quilmar::font::add_show_command(app, chosen);
    quilmar::font::add_check_command(app, chosen);
    quilmar::font::add_decompile_command(app, chosen);
    quilmar::font::add_compile_command(app, chosen);
    quilmar::font::add_rotate_command(app, chosen);
    quilmar::font::add_import_command(app, chosen);
    quilmar::font::add_render_command(app, chosen);
    quilmar::font::add_export_command(app, chosen);
    quilmar::font::add_diff_command(app, chosen);
    quilmar::font::add_coverage_command(app, chosen);
    if (names_unknown_command(app, argc, argv)) {
        return quilmar::font::EXIT_USAGE;
    }
    // Outputs are written through a temporary file that an interruption
    // must not leave behind.
    quilmar::install_interrupt_cleanup();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, std::cout, std::cerr);
        if (status == 0) {
            // --help or --version, on standard output.
            return quilmar::font::standard_output_written() ? quilmar::font::EXIT_DONE
                                                            : quilmar::font::EXIT_PROBLEM;
        }
        return quilmar::font::EXIT_USAGE;
    }
    return chosen();
} catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("quilmar-font: out of memory\n", stderr);
    return quilmar::font::EXIT_PROBLEM;
} catch (const std::system_error& error) {
    std::fflush(stdout);
    if (error.code() == std::errc::resource_unavailable_try_again) {
        std::fputs("quilmar-font: out of threads\n", stderr);
    } else {
        std::fprintf(stderr, "quilmar-font: %s\n", error.what());
    }
    return quilmar::font::EXIT_PROBLEM;
}
