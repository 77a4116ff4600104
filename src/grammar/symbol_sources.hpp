// Sources of a glyph's decoded symbols for parse_glyph: all of them
// counted in hand, or one at a time from a reader. Either way a linear
// count takes two symbols, low byte first, a command one and a pair two.
#pragma once

#include <cstdint>

namespace quilmar {

// Two symbols that stand together: a point, a step or a poly's close.
struct SymbolPair {
    uint8_t first = 0;
    uint8_t second = 0;
};

// Symbols counted up front.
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
