// The keyed byte transform in which scrambled Bezier glyph records are held.
#pragma once

#include <cstdint>

namespace quilmar {

struct ScrambleState {
    uint8_t index_a = 0; // 0 to 16
    uint8_t index_b = 0; // 0 to 18
};

// index_a = glyph_index mod 17, index_b = glyph_index mod 19 (glyph_index >= 0).
void scramble_start(ScrambleState& state, int32_t glyph_index);
// Plain byte to held byte, then one step of the state.
uint8_t scramble_byte(ScrambleState& state, uint8_t plain);
// Held byte to plain byte, then one step of the state.
uint8_t unscramble_byte(ScrambleState& state, uint8_t held);

} // namespace quilmar
