// The first steps of a glyph's road, the same in both passes.
#pragma once

#include <cstdint>

#include "driver/run_state.hpp"

namespace quilmar {

// Seeks the input to the first glyph stream.
void seek_first_glyph(RunState& state);

// Reads glyph k's coded bytes from where the previous glyph ended into
// stream_buf and decodes them into record_buf; returns the record length.
// A length over the glyph buffer ends the run with "Data too long", a
// negative length, an undecodable glyph or one whose points leave the grid
// with "Error in the input data!".
int32_t read_and_decode_glyph(RunState& state, int32_t glyph_index);

} // namespace quilmar
