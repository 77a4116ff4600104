// `decompile FONT [-o TEXT]`: a font in its text form.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_decompile_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
