// The keyed byte transform in which scrambled Bezier glyph records are held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quilmar {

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

// index_a runs down and wraps from 0 to 16, index_b runs up and wraps from
// 18 to 0, one step a byte; together they repeat every 17 x 19 bytes. Each
// place of that cycle is written out once with its two indices and its key,
// so that a byte costs one look-up and one count instead of two wrapping
// indices and two table reads.
inline constexpr uint16_t CYCLE_LENGTH = TABLE_A_SIZE * TABLE_B_SIZE;

struct CyclePlace {
    uint8_t index_a;
    uint8_t index_b;
    uint8_t key;
};

// Place p of the cycle has index_a = -p mod 17 and index_b = p mod 19.
inline constexpr std::array<CyclePlace, CYCLE_LENGTH> cycle = [] {
    std::array<CyclePlace, CYCLE_LENGTH> places{};
    for (uint16_t p = 0; p < CYCLE_LENGTH; ++p) {
        const auto a = static_cast<uint8_t>((TABLE_A_SIZE - p % TABLE_A_SIZE) % TABLE_A_SIZE);
        const auto b = static_cast<uint8_t>(p % TABLE_B_SIZE);
        places[p] = {a, b, static_cast<uint8_t>(scramble_table_a[a] ^ scramble_table_b[b])};
    }
    return places;
}();

// The cycle as rows of bytes, one per field, each continued by its first
// sixteen places, so that the fields of the sixteen places from any place
// on are one read.
inline constexpr size_t ROW_LENGTH = CYCLE_LENGTH + 16;
struct CycleRows {
    std::array<uint8_t, ROW_LENGTH> index_a{};
    std::array<uint8_t, ROW_LENGTH> key{};
    std::array<uint8_t, ROW_LENGTH> index_b{};
};
inline constexpr CycleRows cycle_rows = [] {
    CycleRows rows;
    for (size_t i = 0; i < ROW_LENGTH; ++i) {
        const CyclePlace& place = cycle[i % CYCLE_LENGTH];
        rows.index_a[i] = place.index_a;
        rows.key[i] = place.key;
        rows.index_b[i] = place.index_b;
    }
    return rows;
}();

// Scrambling subtracts index_a first and adds index_b last; unscrambling
// the other way round.
enum class Direction { SCRAMBLE, UNSCRAMBLE };

} // namespace scramble_detail

// The sums of two runs of held bytes.
struct HeldSums {
    uint32_t first = 0;
    uint32_t second = 0;
};

class ScrambleState {
  public:
    uint8_t index_a() const { return scramble_detail::cycle[place_].index_a; } // 0 to 16
    uint8_t index_b() const { return scramble_detail::cycle[place_].index_b; } // 0 to 18

    const scramble_detail::CyclePlace& place() const { return scramble_detail::cycle[place_]; }
    void step() { place_ = place_ == scramble_detail::CYCLE_LENGTH - 1 ? 0 : place_ + 1; }

    // out[i] = one byte of `transform` for byte i, as in held_of and
    // plain_of: ((in - first) ^ key) + last, with `first` and `last` the
    // two indices in the order the direction takes them. Sixteen bytes at
    // a time while sixteen remain; in and out may be the same bytes.
    void transform_bytes(const uint8_t* in, uint8_t* out, int32_t n,
                         scramble_detail::Direction direction);

  private:
    friend void scramble_start(ScrambleState& state, int32_t glyph_index);
    friend HeldSums held_byte_sums(ScrambleState& state, const uint8_t* first,
                                   const uint8_t* second, int32_t n);

    uint16_t place_ = 0;
};

// index_a = glyph_index mod 17, index_b = glyph_index mod 19 (glyph_index >= 0).
void scramble_start(ScrambleState& state, int32_t glyph_index);

namespace scramble_detail {

inline uint8_t held_of(uint8_t plain, const CyclePlace& place) {
    return static_cast<uint8_t>((static_cast<uint8_t>(plain - place.index_a) ^ place.key) +
                                place.index_b);
}

inline uint8_t plain_of(uint8_t held, const CyclePlace& place) {
    return static_cast<uint8_t>((static_cast<uint8_t>(held - place.index_b) ^ place.key) +
                                place.index_a);
}

} // namespace scramble_detail

// Plain byte to held byte, then one step of the state.
inline uint8_t scramble_byte(ScrambleState& state, uint8_t plain) {
    const uint8_t held = scramble_detail::held_of(plain, state.place());
    state.step();
    return held;
}

// Held byte to plain byte, then one step of the state.
inline uint8_t unscramble_byte(ScrambleState& state, uint8_t held) {
    const uint8_t plain = scramble_detail::plain_of(held, state.place());
    state.step();
    return plain;
}

// n bytes at once, each as by the functions above; in and out may be the
// same bytes.
inline void scramble_bytes(ScrambleState& state, const uint8_t* plain, uint8_t* held, int32_t n) {
    state.transform_bytes(plain, held, n, scramble_detail::Direction::SCRAMBLE);
}
inline void unscramble_bytes(ScrambleState& state, const uint8_t* held, uint8_t* plain, int32_t n) {
    state.transform_bytes(held, plain, n, scramble_detail::Direction::UNSCRAMBLE);
}

// The sums of the held forms of two runs of n plain bytes each, both from
// the state's place, as the checksums take a scrambled record before and
// after its turn.
HeldSums held_byte_sums(ScrambleState& state, const uint8_t* first, const uint8_t* second,
                        int32_t n);

} // namespace quilmar
