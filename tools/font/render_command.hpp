// `quilmar-font render FONT -o SHEET.png|SHEET.svg`: a sheet of the font's
// glyphs as a picture, optionally beside a second font's.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_render_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
