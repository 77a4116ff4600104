// The checks of options and arguments that name character codes, so that
// every command reads them in one syntax (toolkit/char_range.hpp) and a
// text that is none is bad usage, status 2, with the reason.
#pragma once

#include <CLI/CLI.hpp>

namespace quilmar::font {

// Codes, ranges and lists of them.
CLI::Validator char_ranges_check();

// One code or one range, no list.
CLI::Validator one_char_range_check();

} // namespace quilmar::font
