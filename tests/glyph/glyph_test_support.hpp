// Small tools for the glyph tests: code trees made from hand-written codes,
// an MSB-first packer for coded bytes, an independent model of the byte
// scrambler, and decode_glyph into a record buffer of exactly `capacity`
// bytes, so that the sanitizer build sees any write past it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"

namespace quilmar::test {

using Bytes = std::vector<uint8_t>;

// The grids of the worked examples: 100 x 100, and 8 wide and 6 high (its
// turned records belong to the output grid, 6 wide and 8 high).
inline constexpr GlyphFormat LINEAR_100{FontType::FONT_LINEAR, 100, 100};
inline constexpr GlyphFormat BEZIER_100{FontType::FONT_BEZIER, 100, 100};
inline constexpr GlyphFormat SCRAMBLED_100{FontType::FONT_BEZIER_SCRAMBLED, 100, 100};
inline constexpr GlyphFormat LINEAR_8X6{FontType::FONT_LINEAR, 8, 6};
inline constexpr GlyphFormat BEZIER_8X6{FontType::FONT_BEZIER, 8, 6};
inline constexpr GlyphFormat SCRAMBLED_8X6{FontType::FONT_BEZIER_SCRAMBLED, 8, 6};

// Symbol -> code bits, written as a string of '0' and '1', first bit first.
using Codebook = std::map<uint8_t, std::string>;

// Every byte value coded by its own eight bits, so that coded bytes and
// stream bytes are the same.
Codebook byte_codebook();

// A prefix code for the few symbols of the small worked examples; its codes
// are two and three bits long, so symbols straddle byte boundaries.
Codebook small_codebook();

// The code tree of a prefix code, nodes numbered from the root (entry 1) in
// the order the codes first need them.
CodeTreeTable tree_for(const Codebook& codes);

// The codes of `symbols`, packed from the most significant bit of each byte
// down, the last byte filled up with `fill` bits.
Bytes pack(const Codebook& codes, const Bytes& symbols, bool fill = false);

// The held form of a plain glyph stream, computed from the key tables and
// the transform rule directly, without the code under test.
inline constexpr std::array<uint8_t, 17> KEY_TABLE_A = {
    0x5B, 0xC2, 0x17, 0x8E, 0xF4, 0x39, 0xA0, 0x6D, 0x03,
    0xD8, 0x71, 0x2A, 0xBF, 0x94, 0x46, 0xE5, 0x1C,
};
inline constexpr std::array<uint8_t, 19> KEY_TABLE_B = {
    0xA7, 0x3E, 0xD1, 0x68, 0x0F, 0xB2, 0x55, 0xEC, 0x83, 0x2D,
    0x9A, 0x41, 0xF6, 0x1B, 0xC8, 0x7F, 0x34, 0xDB, 0x62,
};
// Byte k of a glyph uses index_a = (glyph_index - k) mod 17 and index_b =
// (glyph_index + k) mod 19.
int key_index_a(int32_t glyph_index, int32_t k);
int key_index_b(int32_t glyph_index, int32_t k);
Bytes held_form(const Bytes& plain, int32_t glyph_index);

struct Decoded {
    int32_t length = 0;
    Bytes record; // the first `length` bytes of the record buffer
};

// decode_glyph with coded bytes and record buffer sized exactly.
Decoded decode(const GlyphFormat& format, const CodeTreeTable& tree, const Bytes& coded,
               int32_t glyph_index = 0, uint16_t capacity = GLYPH_BUFFER_SIZE);

// decode_glyph with every symbol of `stream` coded by byte_codebook().
Decoded decode_stream(const GlyphFormat& format, const Bytes& stream, int32_t glyph_index = 0,
                      uint16_t capacity = GLYPH_BUFFER_SIZE);

// A Bezier record from its command bytes, each followed by the x, y of its
// points: {OP_MOVE, 3, 4, OP_LINE, 3, 1, OP_END}.
Bytes bezier_record(std::initializer_list<int> commands_and_coordinates);

} // namespace quilmar::test
