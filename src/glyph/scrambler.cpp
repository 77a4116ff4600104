// The keyed byte transform of scrambled Bezier records.
//
// The key of a byte is chosen by two running indices, one stepping down
// through a 17-byte table and one stepping up through a 19-byte table, so
// the pair of indices repeats only every 17 x 19 = 323 bytes. Every use
// restarts the indices from the glyph's index, so the held form of a glyph
// depends only on its plain bytes and its place in the font.
#include "glyph/scrambler.hpp"

#include <array>

namespace quilmar {

namespace {

constexpr uint8_t TABLE_A_SIZE = 17;
constexpr uint8_t TABLE_B_SIZE = 19;

// Fixed for good: the checksums stored in scrambled fonts are sums of held
// bytes, so a font made with other key bytes no longer matches its checksum.
// Never change a single byte of these two tables.
constexpr std::array<uint8_t, TABLE_A_SIZE> scramble_table_a = {
    0x5B, 0xC2, 0x17, 0x8E, 0xF4, 0x39, 0xA0, 0x6D, 0x03,
    0xD8, 0x71, 0x2A, 0xBF, 0x94, 0x46, 0xE5, 0x1C,
};
constexpr std::array<uint8_t, TABLE_B_SIZE> scramble_table_b = {
    0xA7, 0x3E, 0xD1, 0x68, 0x0F, 0xB2, 0x55, 0xEC, 0x83, 0x2D,
    0x9A, 0x41, 0xF6, 0x1B, 0xC8, 0x7F, 0x34, 0xDB, 0x62,
};

// Non-negative remainder, so that the state stays inside both tables even
// for an index that breaks the caller's contract.
uint8_t table_position(int32_t glyph_index, uint8_t table_size) {
    const int32_t rest = glyph_index % table_size;
    return static_cast<uint8_t>(rest < 0 ? rest + table_size : rest);
}

uint8_t key_of(const ScrambleState& state) {
    return static_cast<uint8_t>(scramble_table_a[state.index_a] ^ scramble_table_b[state.index_b]);
}

// index_a runs down and wraps from 0 to 16, index_b runs up and wraps from
// 18 to 0.
void step(ScrambleState& state) {
    state.index_a = static_cast<uint8_t>(state.index_a == 0 ? TABLE_A_SIZE - 1 : state.index_a - 1);
    state.index_b = static_cast<uint8_t>(state.index_b == TABLE_B_SIZE - 1 ? 0 : state.index_b + 1);
}

} // namespace

void scramble_start(ScrambleState& state, int32_t glyph_index) {
    state.index_a = table_position(glyph_index, TABLE_A_SIZE);
    state.index_b = table_position(glyph_index, TABLE_B_SIZE);
}

uint8_t scramble_byte(ScrambleState& state, uint8_t plain) {
    const auto shifted = static_cast<uint8_t>(plain - state.index_a);
    const auto held = static_cast<uint8_t>((shifted ^ key_of(state)) + state.index_b);
    step(state);
    return held;
}

uint8_t unscramble_byte(ScrambleState& state, uint8_t held) {
    const auto shifted = static_cast<uint8_t>(held - state.index_b);
    const auto plain = static_cast<uint8_t>((shifted ^ key_of(state)) + state.index_a);
    step(state);
    return plain;
}

} // namespace quilmar
