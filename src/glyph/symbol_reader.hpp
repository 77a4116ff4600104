// The fast way through a glyph's coded bytes: a table of the next
// ROOT_BITS bits from the root gives most symbols in one look, and the
// plain tree walk (read_symbol, symbol_walk.hpp: the reader's reference
// too) takes every decision the table leaves open. Both read the same
// bits, most significant first, so the two agree symbol for symbol and
// position for position on any tree and any bytes.
#pragma once

#include <array>
#include <cstdint>

#include "format/font_file.hpp"

namespace quilmar {

// A code of up to ROOT_BITS bits is decided by one table entry. Glyph data
// whose common codes run to 11 or 12 bits, as the codes of large coordinate
// ranges do, then rarely leaves the table (with ten bits one symbol in
// twelve of such a font took the slower second look), and the six- and
// seven-bit codes of most glyph data fit two to an entry far more often
// than in twelve bits: 1.7 symbols a look on large line glyphs, against
// 1.4. The 8192 entries of 4 bytes fill the first-level cache, but the
// looks they save are worth more than the misses they cost; a fourteenth
// bit was slower again.
inline constexpr unsigned ROOT_BITS = 13;

// A code longer than ROOT_BITS is looked up once more, by the next
// DEEP_BITS bits in a table of the node its first ROOT_BITS bits lead to:
// codes of up to 19 bits then take two looks, and only longer ones the walk.
inline constexpr unsigned DEEP_BITS = 6;

// An entry of the root table decides the codes that end inside its
// ROOT_BITS bits, up to ENTRY_CODES of them, in order:
//   bits 0-23   the symbols, the first in the low byte; 0 past the count
//   bits 24-27  the length of the codes it decides, together
//   bits 28-29  0
//   bits 30-31  how many codes: 1 to ENTRY_CODES
// An entry of 0 decides nothing. The symbols lie where one store of the
// entry puts them in order. Codes of real glyph data are often short enough
// for three to an entry: the common symbols of an outline's coordinates
// take four bits or fewer.
using RootEntry = uint32_t;

inline constexpr unsigned ENTRY_CODES = 3;

inline constexpr unsigned entry_length(RootEntry entry) {
    return entry >> 24 & 0xF;
}
inline constexpr unsigned entry_code_count(RootEntry entry) {
    return entry >> 30;
}
inline constexpr uint8_t entry_symbol(RootEntry entry, unsigned k) {
    return static_cast<uint8_t>(entry >> 8 * k);
}

// How many codes a root entry takes on: up to ENTRY_CODES, or just its
// first. Either way the reader gives the same symbols; entries of one code
// take it more looks, but are made in a fraction of the time, which is
// what a font of few coded bytes spends most of its decoding on.
enum class RootEntryCodes { UP_TO_ENTRY_CODES, FIRST_ONLY };

// Root table of one code tree, with a copy of the tree for the walk.
class SymbolTable {
  public:
    SymbolTable() : SymbolTable(CodeTreeTable{}) {} // of a tree without nodes: the walk decides all
    explicit SymbolTable(const CodeTreeTable& tree,
                         RootEntryCodes codes = RootEntryCodes::UP_TO_ENTRY_CODES);

    // The entries that pay for decoding about `coded_bytes` coded bytes.
    static RootEntryCodes entry_codes_worth_making(uint64_t coded_bytes);

    const CodeTreeTable& tree() const { return tree_; }
    // For the next ROOT_BITS bits: the codes they decide.
    RootEntry entry(uint32_t next_bits) const { return entries_[next_bits]; }
    // For the next ROOT_BITS bits: the length of the codes they decide,
    // together, 0 when they decide none; the entry's own length, in a table
    // of its own, so that the reader's shift by it waits on no more than
    // its load.
    uint8_t length(uint32_t next_bits) const { return lengths_[next_bits]; }
    // For the next ROOT_BITS bits: the length of the first code they
    // decide alone, 0 when they decide none.
    uint8_t first_length(uint32_t next_bits) const { return first_lengths_[next_bits]; }
    // For an entry of 0 whose bits lead from the root through valid nodes
    // to a node at depth ROOT_BITS: that node, where the walk goes on. 0
    // when the walk must start at the root.
    uint8_t deep_node(uint32_t next_bits) const { return deep_nodes_[next_bits]; }
    // For the DEEP_BITS bits after ROOT_BITS that led to `node`: the
    // symbol in the high byte and its code's length from the node in the
    // low byte, or 0 when the table does not decide.
    uint16_t deep_entry(uint8_t node, uint32_t next_bits) const {
        return deep_entries_[node][next_bits];
    }

  private:
    // Where a walk of the tree writes what it finds for each run of table
    // entries (symbol_reader.cpp).
    class OneCodeEntries;
    class FirstCodes;
    class DeepEntries;
    using DeepFilled = std::array<bool, CODE_TREE_ENTRIES>;

    void take_codes_in_reach(const std::array<uint16_t, 1u << ROOT_BITS>& first_codes);
    template <class Sink> void walk_root(Sink& sink);
    template <class Sink>
    void fill_below(Sink& sink, unsigned table_bits, uint8_t node, unsigned depth, uint32_t path);
    void meet_deep_node(uint8_t node, DeepFilled& filled);

    // Every root entry is written once when the table is made, and only the
    // deep tables of the nodes in deep_nodes_, which are all that is ever
    // read: the rest of the memory is left as it is, unfilled and
    // untouched.
    CodeTreeTable tree_;
    std::array<RootEntry, 1u << ROOT_BITS> entries_;
    std::array<uint8_t, 1u << ROOT_BITS> lengths_;
    std::array<uint8_t, 1u << ROOT_BITS> first_lengths_;
    std::array<uint8_t, 1u << ROOT_BITS> deep_nodes_;
    std::array<std::array<uint16_t, 1u << DEEP_BITS>, CODE_TREE_ENTRIES> deep_entries_;
};

// The code length in the low bits of a deep table entry.
inline constexpr uint16_t ENTRY_LENGTH_MASK = 0x3F;

// How many symbols each of two runs gave.
struct SymbolCounts {
    int32_t first = 0;
    int32_t second = 0;
};

// Which instructions the reader's runs may use: those of any processor of
// its kind, or the fastest that the running one has (on x86-64, shifts by
// a count in any register, with BMI2, and loads that turn the bytes round,
// with MOVBE). Both give the same symbols.
enum class ReaderInstructions { ANY_PROCESSOR, FASTEST };

// Symbols one after another from the start of a glyph's coded bytes. No
// byte at or past coded_len is read.
class SymbolReader {
  public:
    SymbolReader(const SymbolTable& table, const uint8_t* coded, uint16_t coded_len,
                 ReaderInstructions instructions = ReaderInstructions::FASTEST)
        : table_(table), coded_(coded), coded_len_(coded_len),
          fastest_(instructions == ReaderInstructions::FASTEST) {}

    // The next symbol, or -1 when the coded bytes end inside it; the read
    // position then stays at the symbol's start.
    int16_t next() {
        if (bit_count_ < ROOT_BITS) {
            refill();
        }
        const auto next_bits = static_cast<uint32_t>(bits_ >> (64 - ROOT_BITS));
        const unsigned length = table_.first_length(next_bits);
        if (length == 0 || length > bit_count_) {
            return walk_one();
        }
        consume(length);
        return entry_symbol(table_.entry(next_bits), 0);
    }

    // Up to max symbols into `symbols` in one run; fewer only when the
    // coded bytes end inside the next one. Returns how many. The bytes of
    // `symbols` from there up to max may have been written too.
    int32_t next_symbols(uint8_t* symbols, int32_t max);

    // The read state in read_symbol's terms: the byte holding the next bit
    // and that bit's mask.
    uint16_t read_pos() const { return static_cast<uint16_t>(bit_position() / 8); }
    uint8_t read_mask() const { return static_cast<uint8_t>(0x80u >> (bit_position() % 8)); }

  private:
    class FastRun;
    friend SymbolCounts next_symbols_of_two(SymbolReader& first, uint8_t* first_symbols,
                                            int32_t first_max, SymbolReader& second,
                                            uint8_t* second_symbols, int32_t second_max);

    uint32_t bit_position() const { return next_byte_ * 8 - bit_count_; }

    // The symbols from count up to max by next(), after a run of groups
    // that stopped short of both ends; returns the new count.
    int32_t next_symbols_one_by_one(uint8_t* symbols, int32_t count, int32_t max);

    void consume(unsigned n) {
        bits_ <<= n;
        bit_count_ -= n;
    }

    void refill() {
        if (coded_len_ - next_byte_ >= 8) {
            refill_word();
        } else {
            refill_bytes();
        }
    }
    void refill_word();
    void refill_bytes();
    int16_t open_code();
    int16_t walk_one();
    int16_t walk_on_from(uint8_t node);

    const SymbolTable& table_;
    const uint8_t* coded_;
    uint32_t coded_len_;
    // The next bits, first in the most significant place. bit_count_ of
    // them are counted; below those may sit copies of the bits that follow.
    uint64_t bits_ = 0;
    unsigned bit_count_ = 0;
    uint32_t next_byte_ = 0; // the first byte not yet counted into bits_
    bool fastest_;
};

// The symbol runs of two glyphs at once, each exactly as its reader's
// next_symbols(symbols, max) would give it: the same symbols, count and
// read position. The two decodes go on side by side in one loop, so that
// the processor works on both while each waits for its table looks; when
// one of them nears its end, the other goes on alone.
SymbolCounts next_symbols_of_two(SymbolReader& first, uint8_t* first_symbols, int32_t first_max,
                                 SymbolReader& second, uint8_t* second_symbols, int32_t second_max);

} // namespace quilmar
