// The two per-glyph forms: the GlyphStream (the byte symbols that the
// Huffman code carries) and the GlyphRecord (the decoded outline), and what
// the glyph functions need to know about the font they belong to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/font_file.hpp"

namespace quilmar {

// Room for one glyph's coded bytes, its record and its stream.
inline constexpr size_t GLYPH_BUFFER_SIZE = 16384;

// Command bytes of the two Bezier types.
inline constexpr uint8_t OP_MOVE = 0;
inline constexpr uint8_t OP_LINE = 1;
inline constexpr uint8_t OP_POLY = 2; // scrambled Bezier only
inline constexpr uint8_t OP_CURVE = 3;
inline constexpr uint8_t OP_MARK = 254;
inline constexpr uint8_t OP_END = 255;

// The font a glyph is read from: its type and its grid. The turned glyph
// belongs to the exchanged grid, out_grid_width() x out_grid_height().
struct GlyphFormat {
    FontType font_type = FontType::FONT_LINEAR;
    int16_t grid_width = 0;
    int16_t grid_height = 0;

    int16_t out_grid_width() const { return grid_height; }
    int16_t out_grid_height() const { return grid_width; }
};

} // namespace quilmar
