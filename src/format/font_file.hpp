// The font file frame: header, offset table and code tree table.
//
//   offset 0            FontHeader, 12 bytes
//   offset 12           OffsetTable, 4 x E bytes, E = last_char - first_char + 2
//   offset 12 + 4 x E   CodeTreeTable, 4 x (node_count + 1) bytes
//   OffsetTable[0]...   one Huffman-coded, byte-aligned stream per glyph
//
// All multi-byte values are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quilmar {

enum class FontType : uint8_t {
    FONT_LINEAR = 0,
    FONT_BEZIER = 1,
    FONT_BEZIER_SCRAMBLED = 2,
};

using Signature = std::array<uint8_t, 4>;

inline constexpr Signature SIGNATURE_LINEAR = {0xFF, 0xFF, 0xFF, 0xFE};
inline constexpr Signature SIGNATURE_BEZIER = {0xFF, 0xFF, 0xFF, 0xFC};
inline constexpr Signature SIGNATURE_BEZIER_SCRAMBLED = {0xFD, 0xFD, 0x03, 0x00};

// Compares all four bytes, linear first, then Bezier, then scrambled Bezier.
std::optional<FontType> font_type_of(const Signature& signature);
const Signature& signature_of(FontType font_type);

inline constexpr size_t FONT_HEADER_SIZE = 12;
inline constexpr size_t OFFSET_TABLE_START = FONT_HEADER_SIZE;
inline constexpr int MAX_GRID_SIZE = 256;

struct FontHeader {
    FontType font_type = FontType::FONT_LINEAR;
    int16_t first_char = 0;
    int16_t last_char = 0;
    int16_t grid_width = 0;
    int16_t grid_height = 0;

    // Glyphs in the font, 0 to 65536; computed in 32 bits so that every
    // range of signed 16-bit codes works.
    int32_t glyph_count() const { return int32_t{last_char} - first_char + 1; }
    // Entries of the offset table: one per glyph and the end entry.
    int32_t offset_entry_count() const { return glyph_count() + 1; }
    // last_char no further below first_char than an empty font, and both
    // grid sizes within what one byte per coordinate can carry.
    bool is_valid() const;
};

// The four fields behind the signature, 8 bytes.
FontHeader parse_header_fields(FontType font_type, const uint8_t* bytes);
std::array<uint8_t, FONT_HEADER_SIZE> serialize_header(const FontHeader& header);

// One glyph offset per glyph plus the end entry, 32 bits each.
using OffsetTable = std::vector<uint32_t>;

// A glyph's coded length: the low 16 bits of entry k + 1 minus those of
// entry k, taken as a signed 16-bit number. Exact for every stream of up to
// 16384 bytes, also where the offsets pass a multiple of 65536. Inline:
// both passes take it for every glyph.
inline int16_t coded_length(const OffsetTable& offsets, int32_t glyph_index) {
    const auto k = static_cast<size_t>(glyph_index);
    const auto low16 = [](uint32_t offset) { return static_cast<uint16_t>(offset); };
    return static_cast<int16_t>(static_cast<uint16_t>(low16(offsets[k + 1]) - low16(offsets[k])));
}

struct CodeNode {
    uint8_t left_symbol = 0;
    uint8_t right_symbol = 0;
    uint8_t left_child = 0;  // 0: the left side is the leaf left_symbol
    uint8_t right_child = 0; // 0: the right side is the leaf right_symbol
};

inline constexpr size_t CODE_TREE_ENTRIES = 256;
inline constexpr size_t CODE_ENTRY_SIZE = 4;

// 256 entries of 4 bytes. Entry 0 is the header (byte 0 node_count, bytes 1
// to 3 the low 24 bits of the glyph checksum); entries 1 to node_count are
// nodes, entry 1 the root. A walk from the root takes the left side on a 0
// bit and the right side on a 1 bit.
struct CodeTreeTable {
    std::array<CodeNode, CODE_TREE_ENTRIES> entries{};

    uint8_t node_count() const { return entries[0].left_symbol; }
    uint32_t checksum() const;
    void set_header(uint8_t node_count, uint32_t checksum);

    // Entry i as its four file bytes.
    std::array<uint8_t, CODE_ENTRY_SIZE> entry_bytes(size_t i) const;
    void set_entry_bytes(size_t i, const uint8_t* bytes);
};

inline constexpr uint32_t CHECKSUM_MASK = 0xFFFFFF;

} // namespace quilmar
