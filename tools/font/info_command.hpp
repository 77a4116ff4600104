// `info FONT [--json]`: what a font file is, in a few lines or as JSON.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_info_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
