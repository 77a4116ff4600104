// `export FONT OUT`: the font as a UFO 3 font source, for font editors and
// for compiling into OpenType.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_export_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
