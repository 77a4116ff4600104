// A glyph's decoded symbols, all in hand, to its outline record.
//
// The same records and the same failures as decode_record over a symbol
// source, but with the symbols counted up front each command or contour
// is measured once, against both the symbols left and the record's room,
// and then copied without a test per byte. A glyph that runs short of
// either gets the answer 0 just as it does there, only sooner.
#pragma once

#include <cstdint>

#include "format/font_file.hpp"

namespace quilmar {

// The record's length in bytes (never 0) on success, 0 on failure. No
// record byte at or past capacity is written.
int32_t record_from_symbols(const uint8_t* symbols, int32_t symbol_count, int16_t grid_width,
                            int16_t grid_height, uint8_t* record, uint16_t capacity,
                            int32_t glyph_index, FontType font_type);

} // namespace quilmar
