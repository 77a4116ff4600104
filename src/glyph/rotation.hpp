// The quarter turn of one decoded glyph record, in place.
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"

namespace quilmar {

// The record must be one that decode_glyph produced for the same format and
// glyph_index; its length, commands, counts and terminators stay as they are.
void rotate_glyph(const GlyphFormat& format, uint8_t* record, int32_t glyph_index);

} // namespace quilmar
