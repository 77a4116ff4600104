// The quarter turn of one decoded glyph record, in place, step by step:
// the reference that the fused turn (turn_fused.hpp) is held to.
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"

namespace quilmar {

// The record must be one that decode_glyph produced for the same format and
// glyph_index; its length, commands, counts and terminators stay as they are.
void turn_record(const GlyphFormat& format, uint8_t* record, int32_t glyph_index);

// What keeps a turned record from reading back as the turned glyph.
enum class TurnFault {
    NONE,
    // A point outside the grid, or a scrambled step not smaller than its
    // axis: what record_fits_grid refuses.
    OUTSIDE_GRID,
    // A scrambled glyph that opens with a polygon whose first point turns
    // onto the origin: that point's pair, given from the origin, would
    // become the 0, 0 that closes the polygon.
    POLYGON_ONTO_ORIGIN,
};

// The same turn, answering as well whether the turned record is the turned
// glyph; the walks that measure the glyph's box and move its points check
// them on the way. A glyph outside the grid is OUTSIDE_GRID whatever else.
TurnFault turn_record_checked(const GlyphFormat& format, uint8_t* record, int32_t glyph_index);

} // namespace quilmar
