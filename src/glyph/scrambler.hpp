// The keyed byte transform in which scrambled Bezier glyph records are held.
#pragma once

#include <array>
#include <cstdint>

namespace quilmar {

struct ScrambleState {
    uint8_t index_a = 0; // 0 to 16
    uint8_t index_b = 0; // 0 to 18
};

// index_a = glyph_index mod 17, index_b = glyph_index mod 19 (glyph_index >= 0).
void scramble_start(ScrambleState& state, int32_t glyph_index);

// The tables and the step, here so that the byte transforms inline into
// the loops over whole records.
namespace scramble_detail {

inline constexpr uint8_t TABLE_A_SIZE = 17;
inline constexpr uint8_t TABLE_B_SIZE = 19;

// Fixed for good: the checksums stored in scrambled fonts are sums of held
// bytes, so a font made with other key bytes no longer matches its checksum.
// Never change a single byte of these two tables.
inline constexpr std::array<uint8_t, TABLE_A_SIZE> scramble_table_a = {
    0x5B, 0xC2, 0x17, 0x8E, 0xF4, 0x39, 0xA0, 0x6D, 0x03,
    0xD8, 0x71, 0x2A, 0xBF, 0x94, 0x46, 0xE5, 0x1C,
};
inline constexpr std::array<uint8_t, TABLE_B_SIZE> scramble_table_b = {
    0xA7, 0x3E, 0xD1, 0x68, 0x0F, 0xB2, 0x55, 0xEC, 0x83, 0x2D,
    0x9A, 0x41, 0xF6, 0x1B, 0xC8, 0x7F, 0x34, 0xDB, 0x62,
};

inline uint8_t key_of(const ScrambleState& state) {
    return static_cast<uint8_t>(scramble_table_a[state.index_a] ^ scramble_table_b[state.index_b]);
}

// index_a runs down and wraps from 0 to 16, index_b runs up and wraps from
// 18 to 0.
inline void step(ScrambleState& state) {
    state.index_a = static_cast<uint8_t>(state.index_a == 0 ? TABLE_A_SIZE - 1 : state.index_a - 1);
    state.index_b = static_cast<uint8_t>(state.index_b == TABLE_B_SIZE - 1 ? 0 : state.index_b + 1);
}

} // namespace scramble_detail

// Plain byte to held byte, then one step of the state.
inline uint8_t scramble_byte(ScrambleState& state, uint8_t plain) {
    const auto shifted = static_cast<uint8_t>(plain - state.index_a);
    const auto held =
        static_cast<uint8_t>((shifted ^ scramble_detail::key_of(state)) + state.index_b);
    scramble_detail::step(state);
    return held;
}

// Held byte to plain byte, then one step of the state.
inline uint8_t unscramble_byte(ScrambleState& state, uint8_t held) {
    const auto shifted = static_cast<uint8_t>(held - state.index_b);
    const auto plain =
        static_cast<uint8_t>((shifted ^ scramble_detail::key_of(state)) + state.index_a);
    scramble_detail::step(state);
    return plain;
}

} // namespace quilmar
