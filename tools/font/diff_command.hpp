// `diff A B [--json] [--render OUT.png]`: where two fonts differ, glyph by
// glyph.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_diff_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
