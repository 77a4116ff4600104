// `coverage SOURCE [--face-index N]`: the Unicode ranges a source font
// maps, so that an import's --chars can be chosen knowingly.
#pragma once

#include "font/command.hpp"

namespace quilmar::font {

void add_coverage_command(CLI::App& app, CommandRun& chosen);

} // namespace quilmar::font
