// quilmar-font COMMAND ...: the companion tool for quilmar fonts. Results
// go to standard output and problems to standard error; exit status 0 on
// success, 1 on a problem found or a failure, 2 on bad usage.
#include <iostream>
#include <string>

#include "font/command.hpp"
#include "font/import_command.hpp"
#include "font/render_command.hpp"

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
            return quilmar::font::EXIT_DONE;
        };
    });
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Inspect, check, edit, convert, import and render quilmar fonts.", "quilmar-font"};
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", "quilmar-font " QUILMAR_VERSION);
    CommandRun chosen;
    add_help_command(app, chosen);
    quilmar::font::add_import_command(app, chosen);
    quilmar::font::add_render_command(app, chosen);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, std::cout, std::cerr);
        return status == 0 ? quilmar::font::EXIT_DONE : quilmar::font::EXIT_USAGE;
    }
    return chosen();
}
