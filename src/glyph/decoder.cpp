// Huffman-coded glyph bytes to the glyph's outline record.
//
// This is the only place that reads the coded glyph data, so everything in
// it is untrusted: the coded bytes, the code tree and the grid sizes. Two
// rules hold for any input: no coded byte at or past coded_len is read, and
// no record byte at or past capacity is written. Any glyph that cannot be
// decoded within those limits gets the answer 0; nothing is printed or
// thrown.
#include "glyph/decoder.hpp"

#include <array>

#include "glyph/records_from_symbols.hpp"
#include "glyph/symbol_reader.hpp"

namespace quilmar {

namespace {

constexpr uint8_t ROOT_NODE = 1;
constexpr uint8_t FIRST_BIT_MASK = 0x80;
constexpr int16_t INCOMPLETE_SYMBOL = -1;

} // namespace

int16_t read_symbol(const CodeTreeTable& tree, const uint8_t* coded, uint16_t coded_len,
                    uint16_t& read_pos, uint8_t& read_mask) {
    const uint16_t symbol_pos = read_pos;
    const uint8_t symbol_mask = read_mask;
    // A child index is one byte, so every step stays inside the 256 entries;
    // each step takes one bit, so a looping tree ends when the bytes do.
    uint8_t node = ROOT_NODE;
    for (;;) {
        if (read_pos >= coded_len) {
            read_pos = symbol_pos;
            read_mask = symbol_mask;
            return INCOMPLETE_SYMBOL;
        }
        const bool bit = (coded[read_pos] & read_mask) != 0;
        read_mask = static_cast<uint8_t>(read_mask >> 1);
        if (read_mask == 0) {
            ++read_pos;
            read_mask = FIRST_BIT_MASK;
        }
        const CodeNode& current = tree.entries[node];
        const uint8_t child = bit ? current.right_child : current.left_child;
        if (child == 0) {
            return bit ? current.right_symbol : current.left_symbol;
        }
        node = child;
    }
}

int32_t decode_glyph(int16_t grid_width, int16_t grid_height, const SymbolTable& table,
                     const uint8_t* coded, uint8_t* record, uint16_t coded_len, uint16_t capacity,
                     int32_t glyph_index, FontType font_type) {
    // Every symbol of a record that fits makes at least one record byte, so
    // a run of `capacity` symbols holds all that a record can use.
    std::array<uint8_t, UINT16_MAX> symbols;
    SymbolReader reader(table, coded, coded_len);
    const int32_t symbol_count = reader.next_symbols(symbols.data(), capacity);
    return record_from_symbols(symbols.data(), symbol_count, grid_width, grid_height, record,
                               capacity, glyph_index, font_type);
}

int32_t decode_glyph(int16_t grid_width, int16_t grid_height, const CodeTreeTable& tree,
                     const uint8_t* coded, uint8_t* record, uint16_t coded_len, uint16_t capacity,
                     int32_t glyph_index, FontType font_type) {
    return decode_glyph(grid_width, grid_height, SymbolTable(tree), coded, record, coded_len,
                        capacity, glyph_index, font_type);
}

} // namespace quilmar
