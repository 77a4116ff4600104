// The keyed byte transform of scrambled Bezier records.
//
// The key of a byte is chosen by two running indices, one stepping down
// through a 17-byte table and one stepping up through a 19-byte table, so
// the pair of indices repeats only every 17 x 19 = 323 bytes. Every use
// restarts the indices from the glyph's index, so the held form of a glyph
// depends only on its plain bytes and its place in the font.
#include "glyph/scrambler.hpp"

namespace quilmar {

namespace {

// Non-negative remainder, so that the state stays inside both tables even
// for an index that breaks the caller's contract.
uint8_t table_position(int32_t glyph_index, uint8_t table_size) {
    const int32_t rest = glyph_index % table_size;
    return static_cast<uint8_t>(rest < 0 ? rest + table_size : rest);
}

} // namespace

// The place whose indices are these: p = -index_a mod 17 and p = index_b
// mod 19 meet once in the cycle; the search takes at most 17 steps of 19.
void ScrambleState::start_at(uint8_t index_a, uint8_t index_b) {
    uint16_t place = index_b;
    while (scramble_detail::cycle[place].index_a != index_a) {
        place = static_cast<uint16_t>(place + scramble_detail::TABLE_B_SIZE);
    }
    place_ = place;
}

void scramble_start(ScrambleState& state, int32_t glyph_index) {
    state.start_at(table_position(glyph_index, scramble_detail::TABLE_A_SIZE),
                   table_position(glyph_index, scramble_detail::TABLE_B_SIZE));
}

} // namespace quilmar
