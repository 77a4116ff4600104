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

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/font_file.hpp"
#include "toolkit/glyph_commands.hpp"

namespace quilmar::toolkit {

// What the text should have held at a place: line and column count from 1,
// columns in characters.
struct TextError : std::runtime_error {
    int line;
    int column;
    TextError(int at_line, int at_column, const std::string& what)
        : std::runtime_error(what), line(at_line), column(at_column) {}
};

// The one text of a font, written a piece at a time: the header, then each
// glyph in the order of its codes. Reading it back gives the same glyphs.
std::string font_text_header(const FontHeader& header);
// Glyph `code`'s lines, the blank line before them included.
std::string glyph_text(int32_t code, const GlyphCommands& commands);

// Where a text is read from: up to `length` bytes into `into`, 0 at its
// end; throws (ReadError, say) when it cannot be read.
using TextSource = std::function<size_t(char* into, size_t length)>;

// The longest line a text may hold, in bytes. The decompiler's longest
// lines (a poly of a whole record's points) are about 100 KiB; a line far
// longer than any glyph can fill shows that the input is no text form.
inline constexpr size_t MAX_TEXT_LINE = size_t{1} << 20;

struct TextGlyph {
    int32_t glyph_index = 0;
    int line = 0; // where its `glyph` line stands
    GlyphCommands commands;
};

// One glyph's lines as the text holds them, read but not yet understood,
// and how they end: at the next glyph's `glyph` line, at the end of the
// text, or at a line that is no text (its fault). The end is checked with
// the lines, so that the first fault of the text is the one met.
struct GlyphLines {
    int32_t glyph_index = 0;
    int line = 0;                               // where its `glyph` line stands
    std::string text;                           // the lines behind it, each ended by '\n'
    std::optional<std::string> next_glyph_line; // the line that ends them, if any
    int end_line = 0;                           // where they end
    int end_column = 0;                         // at the end of the text
    std::exception_ptr fault;                   // of the line that ends them, if any
};

// A text form read a line at a time, holding no more than the line it is
// at and the glyph it is reading. Throws TextError at the first place that
// does not follow the form or where a value passes what a font can hold:
// the header as the reader is made, then as the glyphs are read. A NUL
// byte or a line longer than MAX_TEXT_LINE is refused where it stands.
class FontTextReader {
  public:
    explicit FontTextReader(TextSource source);
    ~FontTextReader();
    FontTextReader(const FontTextReader&) = delete;
    FontTextReader& operator=(const FontTextReader&) = delete;

    const FontHeader& header() const;
    // The next glyph, in the order of the codes; false after the last. The
    // text's end is checked before its last glyph is handed out.
    bool next_glyph(TextGlyph& glyph);

    // The same in two steps, so that many glyphs can be read at once:
    // next_glyph_lines() takes the next glyph's lines from the text, in
    // order; read_glyph() makes them its commands and checks how they end,
    // on any thread. A glyph's faults are thrown by read_glyph(); what
    // next_glyph_lines() throws for the glyph after it comes later in the
    // text, or is the same fault again.
    bool next_glyph_lines(GlyphLines& glyph);
    void read_glyph(const GlyphLines& lines, TextGlyph& glyph) const;

  private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

// A source over a text in memory, which must outlive it.
TextSource text_of_string(const std::string& text);

} // namespace quilmar::toolkit
