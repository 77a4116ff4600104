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

#include "glyph/record_building.hpp"
#include "glyph/symbol_reader.hpp"

namespace quilmar {

int32_t decode_glyph(int16_t grid_width, int16_t grid_height, const SymbolTable& table,
                     const uint8_t* coded, uint8_t* record, uint16_t coded_len, uint16_t capacity,
                     int32_t glyph_index, FontType font_type) {
    // Every symbol of a record that fits makes at least one record byte, so
    // a run of `capacity` symbols holds all that a record can use.
    std::array<uint8_t, UINT16_MAX> symbols;
    SymbolReader reader(table, coded, coded_len);
    const int32_t symbol_count = reader.next_symbols(symbols.data(), capacity);
    return build_record(GlyphFormat{font_type, grid_width, grid_height},
                        CountedSymbols(symbols.data(), symbol_count), record, capacity,
                        glyph_index);
}

int32_t decode_glyph(int16_t grid_width, int16_t grid_height, const CodeTreeTable& tree,
                     const uint8_t* coded, uint8_t* record, uint16_t coded_len, uint16_t capacity,
                     int32_t glyph_index, FontType font_type) {
    return decode_glyph(grid_width, grid_height, SymbolTable(tree), coded, record, coded_len,
                        capacity, glyph_index, font_type);
}

} // namespace quilmar
