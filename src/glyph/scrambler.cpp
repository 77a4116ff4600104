// The keyed byte transform of scrambled Bezier records.
//
// The key of a byte is chosen by two running indices, one stepping down
// through a 17-byte table and one stepping up through a 19-byte table, so
// the pair of indices repeats only every 17 x 19 = 323 bytes. Every use
// restarts the indices from the glyph's index, so the held form of a glyph
// depends only on its plain bytes and its place in the font.
#include "glyph/scrambler.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quilmar {

namespace {

// Non-negative remainder, so that the state stays inside both tables even
// for an index that breaks the caller's contract.
uint16_t table_position(int32_t glyph_index, uint16_t table_size) {
    const int32_t rest = glyph_index % table_size;
    return static_cast<uint16_t>(rest < 0 ? rest + table_size : rest);
}

using scramble_detail::CYCLE_LENGTH;

// The place of the cycle where glyph k starts, for each k mod 17 x 19: the
// one with index_a = k mod 17 and index_b = k mod 19. Place p has index_a
// = -p mod 17 and index_b = p mod 19, so the two meet once in the cycle,
// at most 17 steps of 19 from index_b on.
constexpr std::array<uint16_t, CYCLE_LENGTH> start_places = [] {
    using scramble_detail::cycle;
    std::array<uint16_t, CYCLE_LENGTH> starts{};
    for (uint16_t k = 0; k < CYCLE_LENGTH; ++k) {
        auto place = static_cast<uint16_t>(k % scramble_detail::TABLE_B_SIZE);
        while (cycle[place].index_a != k % scramble_detail::TABLE_A_SIZE) {
            place = static_cast<uint16_t>(place + scramble_detail::TABLE_B_SIZE);
        }
        starts[k] = place;
    }
    return starts;
}();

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

uint16_t place_after(uint16_t place, int32_t bytes) {
    return static_cast<uint16_t>(place + bytes >= CYCLE_LENGTH ? place + bytes - CYCLE_LENGTH
                                                               : place + bytes);
}
uint16_t place_after_step(uint16_t place) {
    return place_after(place, STEP);
}
// The place `bytes` before `place`, for bytes up to a step.
uint16_t place_before(uint16_t place, int32_t bytes) {
    return static_cast<uint16_t>(place >= bytes ? place - bytes : place + CYCLE_LENGTH - bytes);
}

// From LAST_LANES[k] on, sixteen bytes of which the last k are all ones.
constexpr std::array<uint8_t, 2 * STEP> LAST_LANES = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// The sums of a step's bytes, each half's eight in a 64-bit lane of its
// own: lanes that no run of a glyph's length can overflow.
using SumLanes = uint64_t __attribute__((vector_size(16)));

SumLanes half_sums(Bytes bytes) {
#if defined(__SSE2__)
    // The processor sums each half's distances from 0 in one step.
    return reinterpret_cast<SumLanes>(_mm_sad_epu8(reinterpret_cast<__m128i>(bytes), __m128i{}));
#else
    const auto words = reinterpret_cast<SumLanes>(bytes);
    SumLanes sums = (words & 0x00FF00FF00FF00FF) + ((words >> 8) & 0x00FF00FF00FF00FF);
    sums = (sums & 0x0000FFFF0000FFFF) + ((sums >> 16) & 0x0000FFFF0000FFFF);
    return (sums & 0xFFFFFFFF) + (sums >> 32);
#endif
}

// Both lanes' sum, as the checksums wrap it.
uint32_t total(SumLanes sums) {
    return static_cast<uint32_t>(sums[0] + sums[1]);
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
    const auto held = [&](const uint8_t* plain, uint16_t place) {
        return transform_step(load_bytes(plain), cycle_rows.index_a.data(),
                              cycle_rows.index_b.data(), place);
    };
    HeldSums sums;
    if (n < STEP) {
        for (int32_t i = 0; i < n; ++i) {
            sums.first += scramble_detail::held_of(first[i], state.place());
            sums.second += scramble_detail::held_of(second[i], state.place());
            state.step();
        }
        return sums;
    }
    SumLanes first_sums{};
    SumLanes second_sums{};
    const auto take = [&](Bytes first_held, Bytes second_held) {
        first_sums += half_sums(first_held);
        second_sums += half_sums(second_held);
    };
    // The place in hand, apart from the state, which the loads could touch.
    uint16_t place = state.place_;
    int32_t i = 0;
    while (n - i >= STEP) {
        // Every step that starts inside the cycle reads its rows straight
        // on, past the cycle's end into their continuation: the place wraps
        // once after them.
        const int32_t inside = (CYCLE_LENGTH - place + STEP - 1) / STEP;
        const int32_t steps = std::min(inside, (n - i) / STEP);
        for (int32_t step = 0; step < steps; ++step) {
            take(held(first + i, place), held(second + i, place));
            i += STEP;
            place = static_cast<uint16_t>(place + STEP);
        }
        place = place >= CYCLE_LENGTH ? static_cast<uint16_t>(place - CYCLE_LENGTH) : place;
    }
    // The bytes short of a whole step: the last sixteen once more, from
    // their own place of the cycle, less the lanes already summed.
    const int32_t rest = n - i;
    if (rest > 0) {
        const uint16_t last = place_before(place, STEP - rest);
        const Bytes keep = load_bytes(&LAST_LANES[rest]);
        take(held(first + n - STEP, last) & keep, held(second + n - STEP, last) & keep);
        place = place_after(last, STEP);
    }
    state.place_ = place;
    sums.first = total(first_sums);
    sums.second = total(second_sums);
    return sums;
}

void scramble_start(ScrambleState& state, int32_t glyph_index) {
    state.place_ = start_places[table_position(glyph_index, CYCLE_LENGTH)];
}

} // namespace quilmar
