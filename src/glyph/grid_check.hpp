// Whether a decoded glyph stays inside the grid of its font.
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"

namespace quilmar {

// True when every point of the record lies inside the format's grid and,
// for the scrambled type, every delta is smaller than its axis, as in any
// well-formed stream. The decoder takes such values as they come; only a
// glyph that passes turns into a record that the output grid carries
// exactly, so that the written font decodes to the turned glyph. One kind
// of glyph inside the grid still cannot be written turned; see TurnFault
// in turn_stepwise.hpp.
bool record_fits_grid(const GlyphFormat& format, const uint8_t* record, int32_t record_len,
                      int32_t glyph_index);

} // namespace quilmar
