// The keyed byte transform of scrambled Bezier records.
//
// The key of a byte is chosen by two running indices, one stepping down
// through a 17-byte table and one stepping up through a 19-byte table, so
// the pair of indices repeats only every 17 x 19 = 323 bytes. Every use
// restarts the indices from the glyph's index, so the held form of a glyph
// depends only on its plain bytes and its place in the font.
#include "glyph/scrambler.hpp"

#include <cstring>

namespace quilmar {

namespace {

// Non-negative remainder, so that the state stays inside both tables even
// for an index that breaks the caller's contract.
uint8_t table_position(int32_t glyph_index, uint8_t table_size) {
    const int32_t rest = glyph_index % table_size;
    return static_cast<uint8_t>(rest < 0 ? rest + table_size : rest);
}

using scramble_detail::CYCLE_LENGTH;

// Sixteen bytes a step, in the lanes of the processor's vector registers.
using Bytes = uint8_t __attribute__((vector_size(16)));
constexpr int32_t STEP = 16;

Bytes load_bytes(const uint8_t* bytes) {
    Bytes vector;
    std::memcpy(&vector, bytes, sizeof vector);
    return vector;
}

// ((in - first) ^ key) + last for the sixteen places from `place` on, each
// byte on its own, with `first` and `last` rows of the cycle.
Bytes transform_step(Bytes in, const uint8_t* first, const uint8_t* last, uint16_t place) {
    using scramble_detail::cycle_rows;
    return ((in - load_bytes(first + place)) ^ load_bytes(&cycle_rows.key[place])) +
           load_bytes(last + place);
}

uint16_t place_after_step(uint16_t place) {
    return static_cast<uint16_t>(place + STEP >= CYCLE_LENGTH ? place + STEP - CYCLE_LENGTH
                                                              : place + STEP);
}

} // namespace

void ScrambleState::transform_bytes(const uint8_t* in, uint8_t* out, int32_t n,
                                    scramble_detail::Direction direction) {
    using scramble_detail::cycle_rows;
    const bool scramble = direction == scramble_detail::Direction::SCRAMBLE;
    const uint8_t* first = scramble ? cycle_rows.index_a.data() : cycle_rows.index_b.data();
    const uint8_t* last = scramble ? cycle_rows.index_b.data() : cycle_rows.index_a.data();
    int32_t i = 0;
    for (; n - i >= STEP; i += STEP) {
        const Bytes bytes = transform_step(load_bytes(in + i), first, last, place_);
        std::memcpy(out + i, &bytes, sizeof bytes);
        place_ = place_after_step(place_);
    }
    for (; i < n; ++i) {
        out[i] = scramble ? scramble_detail::held_of(in[i], place())
                          : scramble_detail::plain_of(in[i], place());
        step();
    }
}

HeldSums held_byte_sums(ScrambleState& state, const uint8_t* first, const uint8_t* second,
                        int32_t n) {
    using scramble_detail::cycle_rows;
    // Each step's bytes go into eight 16-bit lanes, two bytes a lane,
    // emptied before 128 steps could overflow them.
    using Lanes = uint16_t __attribute__((vector_size(16)));
    constexpr int32_t STEPS_PER_EMPTYING = 128;
    const auto held = [&](const uint8_t* plain, uint16_t place) {
        return transform_step(load_bytes(plain), cycle_rows.index_a.data(),
                              cycle_rows.index_b.data(), place);
    };
    const auto byte_pairs = [](Bytes bytes) {
        const auto lanes = reinterpret_cast<Lanes>(bytes);
        return static_cast<Lanes>((lanes & 0xFF) + (lanes >> 8));
    };
    const auto lane_sum = [](Lanes lanes) {
        uint32_t sum = 0;
        for (int lane = 0; lane < 8; ++lane) {
            sum += lanes[lane];
        }
        return sum;
    };
    HeldSums sums;
    int32_t i = 0;
    while (n - i >= STEP) {
        Lanes first_lanes{};
        Lanes second_lanes{};
        for (int32_t w = 0; w < STEPS_PER_EMPTYING && n - i >= STEP; ++w, i += STEP) {
            first_lanes += byte_pairs(held(first + i, state.place_));
            second_lanes += byte_pairs(held(second + i, state.place_));
            state.place_ = place_after_step(state.place_);
        }
        sums.first += lane_sum(first_lanes);
        sums.second += lane_sum(second_lanes);
    }
    for (; i < n; ++i) {
        sums.first += scramble_detail::held_of(first[i], state.place());
        sums.second += scramble_detail::held_of(second[i], state.place());
        state.step();
    }
    return sums;
}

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
