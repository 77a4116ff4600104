// The quarter turn of one decoded glyph record, in place.
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"

namespace quilmar {

// The record must be one that decode_glyph produced for the same format and
// glyph_index; its length, commands, counts and terminators stay as they are.
void rotate_glyph(const GlyphFormat& format, uint8_t* record, int32_t glyph_index);

// The same turn, answering as well what record_fits_grid answers for the
// record as it was decoded; the walk that measures the glyph's box checks
// its points on the way.
bool rotate_glyph_in_grid(const GlyphFormat& format, uint8_t* record, int32_t glyph_index);

} // namespace quilmar
