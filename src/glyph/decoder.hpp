// Huffman-coded glyph bytes to the glyph's outline record.
//
// Bad data is answered, never reported: decode_glyph gives 0 for any glyph
// it cannot decode, and neither prints, throws nor writes past capacity.
// The record is built by the glyph grammar's record builder
// (record_building.hpp) from the symbols that the fast reader gives.
#pragma once

#include <cstdint>

#include "format/font_file.hpp"

namespace quilmar {

class SymbolTable;

// The record's length in bytes (never 0) on success, 0 on failure. The
// first form builds the tree's symbol table for the one glyph; a run
// builds it once and uses the second.
int32_t decode_glyph(int16_t grid_width, int16_t grid_height, const CodeTreeTable& tree,
                     const uint8_t* coded, uint8_t* record, uint16_t coded_len, uint16_t capacity,
                     int32_t glyph_index, FontType font_type);
int32_t decode_glyph(int16_t grid_width, int16_t grid_height, const SymbolTable& table,
                     const uint8_t* coded, uint8_t* record, uint16_t coded_len, uint16_t capacity,
                     int32_t glyph_index, FontType font_type);

} // namespace quilmar
