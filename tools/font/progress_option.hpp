// The --progress flag of the long commands: their progress bar on standard
// error even when it is no terminal (see toolkit/progress_meter.hpp).
#pragma once

#include <CLI/CLI.hpp>

namespace quilmar::font {

inline void add_progress_flag(CLI::App* command, bool& asked) {
    command->add_flag("--progress", asked,
                      "Show a progress bar on standard error even when it is no terminal");
}

} // namespace quilmar::font
