// A turned glyph record back to its symbol stream, for the output grid.
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"

namespace quilmar {

// Writes the stream to the front of `stream` and returns its length, never
// more than record_len. Bezier points outside the output grid and unknown
// Bezier commands end the run through fatal_error.
int32_t encode_glyph(const GlyphFormat& format, int32_t record_len, const uint8_t* record,
                     uint8_t* stream, int32_t glyph_index);

} // namespace quilmar
