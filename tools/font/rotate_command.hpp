// `rotate IN OUT` and `rotate --out-dir DIR IN...`: the conversion without
// its dialogue, one to three quarter turns.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_rotate_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
