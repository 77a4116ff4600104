// `quilmar-font import SOURCE OUT --type lines|bezier|scrambled`: a font
// made from the outlines of a TrueType, OpenType or other font that
// FreeType opens.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_import_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
