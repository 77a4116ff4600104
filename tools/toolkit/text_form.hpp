// The text form of a whole font, for reading and editing by hand and for
// keeping fonts in version control:
//
//   # a comment runs from '#' to the end of the line; blank lines are fine
//   type bezier                  linear, bezier or scrambled
//   characters 48 to 57          first and last character code
//   grid 24 36                   width and height
//
//   glyph 48                     every code of the range, in order
//     move (12, 2)               commands with absolute points
//     curve (21, 2) (21, 33) (12, 33)
//     mark
//
// Linear fonts hold `contour` lines of one or more points; Bezier fonts
// `move`, `line`, `curve` (three points) and `mark`; scrambled fonts these
// and `poly` with any number of points, none the same as the one before.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "format/font_file.hpp"
#include "toolkit/glyph_commands.hpp"

namespace quilmar::toolkit {

struct FontSource {
    FontHeader header;
    std::vector<GlyphCommands> glyphs; // first_char to last_char
    std::vector<int> glyph_lines;      // where each glyph's `glyph` line stands
};

// What the text should have held at a place: line and column count from 1,
// columns in characters.
struct TextError : std::runtime_error {
    int line;
    int column;
    TextError(int at_line, int at_column, const std::string& what)
        : std::runtime_error(what), line(at_line), column(at_column) {}
};

// The one text of a font: reading it back gives the same glyphs.
std::string write_font_text(const FontHeader& header, const std::vector<GlyphCommands>& glyphs);

// Throws TextError at the first place that does not follow the form, or
// where a value passes what a font can hold.
FontSource read_font_text(const std::string& text);

} // namespace quilmar::toolkit
