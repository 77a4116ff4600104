// Sources of a glyph's decoded symbols for parse_glyph: all of them
// counted in hand, or one at a time from a reader. Either way a linear
// count takes two symbols, low byte first, a command one and a pair two.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace quilmar {

// The pairs from `pairs` on ahead of the first 0, 0 among the `room`
// bytes there, or -1 when no whole 0, 0 pair comes. Four pairs are looked
// at at once while four fit: in a word of four pairs, lowest first, a
// lane's top bit after the subtraction marks the lowest lane that is 0
// exactly (a borrow reaches only the lanes above it).
inline int32_t pairs_before_close(const uint8_t* pairs, int32_t room) {
    constexpr uint64_t LOW_BITS = 0x0001000100010001;
    constexpr uint64_t TOP_BITS = 0x8000800080008000;
    int32_t pair = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; 2 * pair + 8 <= room; pair += 4) {
            uint64_t four;
            std::memcpy(&four, pairs + 2 * pair, sizeof four);
            const uint64_t zero_lanes = (four - LOW_BITS) & ~four & TOP_BITS;
            if (zero_lanes != 0) {
                return pair + std::countr_zero(zero_lanes) / 16;
            }
        }
    }
    for (; 2 * pair + 2 <= room; ++pair) {
        if ((pairs[2 * pair] | pairs[2 * pair + 1]) == 0) {
            return pair;
        }
    }
    return -1;
}

// Two symbols that stand together: a point, a step or a poly's close.
struct SymbolPair {
    uint8_t first = 0;
    uint8_t second = 0;
};

// Symbols counted up front. Besides the reads, the parser may look at what
// is left and take it in place:
//   int32_t left()           the symbols not yet taken
//   const uint8_t* ahead()   the next of them
//   void skip(int32_t count) take `count` of them, which must be left
//   const uint8_t* poly_in_hand(int32_t& pairs)
//                            a poly's pairs ahead of its closing 0, 0,
//                            taken with the close; nullptr when no whole
//                            close comes
class CountedSymbols {
  public:
    using Pair = SymbolPair;

    CountedSymbols(const uint8_t* symbols, int32_t symbol_count)
        : at_(symbols), end_(symbols + symbol_count) {}

    bool count(uint16_t& points) {
        if (end_ - at_ < 2) {
            return false;
        }
        points = static_cast<uint16_t>(at_[0] | at_[1] << 8);
        at_ += 2;
        return true;
    }
    bool command(uint8_t& command) {
        if (end_ - at_ < 1) {
            return false;
        }
        command = *at_++;
        return true;
    }
    bool pair(Pair& pair) {
        if (end_ - at_ < 2) {
            return false;
        }
        pair = {at_[0], at_[1]};
        at_ += 2;
        return true;
    }
    static bool closes(const Pair& pair) { return (pair.first | pair.second) == 0; }
    const uint8_t* pairs_in_hand(uint16_t points) {
        if (end_ - at_ < 2 * points) {
            return nullptr;
        }
        const uint8_t* pairs = at_;
        at_ += 2 * points;
        return pairs;
    }
    int32_t left() const { return static_cast<int32_t>(end_ - at_); }
    const uint8_t* ahead() const { return at_; }
    void skip(int32_t count) { at_ += count; }
    const uint8_t* poly_in_hand(int32_t& pairs) {
        pairs = pairs_before_close(at_, left());
        if (pairs < 0) {
            return nullptr;
        }
        const uint8_t* poly = at_;
        at_ += 2 * pairs + 2;
        return poly;
    }

  private:
    const uint8_t* at_;
    const uint8_t* end_;
};

// Symbols one at a time from a Reader with bool next(uint8_t& symbol),
// false when the coded bytes end inside the symbol.
template <typename Reader> class SymbolsOneByOne {
  public:
    using Pair = SymbolPair;

    explicit SymbolsOneByOne(Reader& reader) : reader_(reader) {}

    bool count(uint16_t& points) {
        uint8_t low = 0;
        uint8_t high = 0;
        if (!reader_.next(low) || !reader_.next(high)) {
            return false;
        }
        points = static_cast<uint16_t>(low | high << 8);
        return true;
    }
    bool command(uint8_t& command) { return reader_.next(command); }
    bool pair(Pair& pair) { return reader_.next(pair.first) && reader_.next(pair.second); }
    static bool closes(const Pair& pair) { return (pair.first | pair.second) == 0; }

  private:
    Reader& reader_;
};

} // namespace quilmar
