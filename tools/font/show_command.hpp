// `show FONT [CODE...]`: the font's frame and every glyph, or the glyphs
// of the codes given, in words.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_show_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
