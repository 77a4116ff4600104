// Whole fonts that several end-to-end suites run the tools on.
#pragma once

#include <cstdint>

#include "format/font_file.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {

// A font without glyphs: first_char 1, last_char 0, one offset entry.
toolkit::Bytes empty_font(FontType type = FontType::FONT_LINEAR, int16_t width = 10,
                          int16_t height = 20);

// Bezier glyphs of a zigzag of 450 lines each on a grid 200 wide and 120
// high (alternating steps of +7 and -7 in x and +3 and -3 in y), coded with
// eight bits per byte, so that a stream byte can be changed in the file
// directly: about 1.4 KB a glyph, long enough to be interrupted and large
// enough to be turned by several threads. Fewer lines make shorter glyphs.
toolkit::Bytes zigzag_font(int glyph_count, int lines = 450, int16_t first_char = 0);

} // namespace quilmar::test
