// Huffman-coded glyph bytes to the glyph's outline record.
//
// Bad data is answered, never reported: read_symbol gives -1 when the coded
// bytes end inside a code, decode_glyph gives 0 for any glyph it cannot
// decode. Neither prints, throws or writes past capacity.
#pragma once

#include <cstdint>

#include "format/font_file.hpp"

namespace quilmar {

class SymbolTable;

// One symbol, walking the tree from the root; bits are read from the most
// significant bit of each byte down. On -1 the read state is left at the
// start of the incomplete symbol.
int16_t read_symbol(const CodeTreeTable& tree, const uint8_t* coded, uint16_t coded_len,
                    uint16_t& read_pos, uint8_t& read_mask);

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
