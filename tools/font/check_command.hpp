// `check FONT`: every problem found in a font, each with its character code.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_check_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
