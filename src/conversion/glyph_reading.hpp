// The first step of a glyph's road, the same in both passes: its coded
// bytes from the input.
#pragma once

#include <cstdint>

#include "conversion/run_state.hpp"

namespace quilmar {

// The bytes of the glyphs' coded streams as the offset table claims them,
// but no more than the input holds.
uint64_t coded_glyph_bytes(const RunState& state);

// Seeks the input to the first glyph stream.
void seek_first_glyph(RunState& state);

// Reads glyph k's coded bytes from where the previous glyph ended into
// `coded`, which holds GLYPH_BUFFER_SIZE bytes; returns their length. A
// length over the glyph buffer ends the run with "Data too long", a
// negative length with "Error in the input data!", a short read with
// "Unexpected end of input file".
uint16_t read_coded_glyph(RunState& state, int32_t glyph_index, uint8_t* coded);

} // namespace quilmar
