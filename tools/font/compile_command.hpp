// `compile TEXT -o FONT`: the font that a text form describes.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_compile_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
