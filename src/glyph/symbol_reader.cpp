#include "glyph/symbol_reader.hpp"

#include <bit>
#include <cstring>

#include "glyph/decoder.hpp"

namespace quilmar {
namespace {

constexpr uint8_t ROOT_NODE = 1;

uint64_t load_be64(const uint8_t* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    return word;
}

} // namespace

// The table is filled by a walk from the root that stops at depth
// ROOT_BITS, so it visits at most 2^ROOT_BITS - 1 nodes whatever the
// links, cycles included. A leaf at depth d owns the 2^(ROOT_BITS - d)
// entries that begin with its code. A tree without nodes, a link past the
// node count and a code longer than the table leave entries at 0, which
// the walk then decides. Each node met at depth ROOT_BITS gets its own
// table of DEEP_BITS bits, filled the same way from that node.
SymbolTable::SymbolTable(const CodeTreeTable& tree) : tree_(tree) {
    if (tree_.node_count() == 0) {
        return;
    }
    fill_below(entries_, ROOT_BITS, ROOT_NODE, 0, 0, true);
    std::array<bool, CODE_TREE_ENTRIES> filled{};
    for (const uint8_t node : deep_nodes_) {
        if (node != 0 && !filled[node]) {
            filled[node] = true;
            fill_below(deep_entries_[node], DEEP_BITS, node, 0, 0, false);
        }
    }
}

template <size_t N>
void SymbolTable::fill_below(std::array<uint16_t, N>& entries, unsigned table_bits, uint8_t node,
                             unsigned depth, uint32_t path, bool mark_deep_nodes) {
    const CodeNode& entry = tree_.entries[node];
    const unsigned length = depth + 1;
    for (const bool right : {false, true}) {
        const uint32_t code = path << 1 | (right ? 1u : 0u);
        const uint8_t child = right ? entry.right_child : entry.left_child;
        if (child == 0) {
            const uint8_t symbol = right ? entry.right_symbol : entry.left_symbol;
            const unsigned span = table_bits - length;
            const auto value = static_cast<uint16_t>(length << 8 | symbol);
            for (uint32_t rest = 0; rest < (1u << span); ++rest) {
                entries[code << span | rest] = value;
            }
        } else if (child > tree_.node_count()) {
            continue;
        } else if (length < table_bits) {
            fill_below(entries, table_bits, child, length, code, mark_deep_nodes);
        } else if (mark_deep_nodes) {
            deep_nodes_[code] = child;
        }
    }
}

// Eight bytes at a time while eight remain, after which every whole byte
// of free room is counted in; then byte by byte up to the last coded byte.
void SymbolReader::refill_word() {
    bits_ |= load_be64(coded_ + next_byte_) >> bit_count_;
    next_byte_ += (63 - bit_count_) / 8;
    bit_count_ |= 56;
}

void SymbolReader::refill_bytes() {
    while (bit_count_ <= 56 && next_byte_ < coded_len_) {
        bits_ |= static_cast<uint64_t>(coded_[next_byte_++]) << (56 - bit_count_);
        bit_count_ += 8;
    }
}

// Symbols that a refill always covers: after a word refill at least 56
// bits are counted, enough for five codes of up to ROOT_BITS bits.
constexpr int32_t SYMBOLS_PER_WORD = 56 / ROOT_BITS;

int32_t SymbolReader::next_symbols(uint8_t* symbols, int32_t max) {
    const SymbolTable& table = table_;
    int32_t n = 0;
    // While eight coded bytes remain: one branchless refill, then up to
    // five table codes with no further test of the bits left. The state
    // lives in locals here: stores to `symbols` may alias anything, and
    // would make members reload after each one.
    uint64_t bits = bits_;
    unsigned count = bit_count_;
    uint32_t next_byte = next_byte_;
    while (max - n >= SYMBOLS_PER_WORD && coded_len_ - next_byte >= 8) {
        bits |= load_be64(coded_ + next_byte) >> count;
        next_byte += (63 - count) / 8;
        count |= 56;
        int32_t decided = 0;
        for (; decided < SYMBOLS_PER_WORD; ++decided) {
            const uint16_t entry = table.entry(static_cast<uint32_t>(bits >> (64 - ROOT_BITS)));
            const unsigned length = entry >> 8;
            if (length == 0) {
                break;
            }
            bits <<= length;
            count -= length;
            symbols[n++] = static_cast<uint8_t>(entry);
        }
        if (decided < SYMBOLS_PER_WORD) {
            // At least 16 bits are counted before each of the five looks,
            // enough for a code of the deep tables. Its group ends with it.
            const uint8_t deep = table.deep_node(static_cast<uint32_t>(bits >> (64 - ROOT_BITS)));
            const uint16_t entry =
                deep == 0 ? 0
                          : table.deep_entry(
                                deep, static_cast<uint32_t>(bits >> (64 - ROOT_BITS - DEEP_BITS)) &
                                          ((1u << DEEP_BITS) - 1));
            if (entry != 0) {
                const unsigned length = ROOT_BITS + (entry >> 8);
                bits <<= length;
                count -= length;
                symbols[n++] = static_cast<uint8_t>(entry);
                continue;
            }
            bits_ = bits;
            bit_count_ = count;
            next_byte_ = next_byte;
            const int16_t symbol = walk_one();
            if (symbol < 0) {
                return n;
            }
            symbols[n++] = static_cast<uint8_t>(symbol);
            bits = bits_;
            count = bit_count_;
            next_byte = next_byte_;
        }
    }
    bits_ = bits;
    bit_count_ = count;
    next_byte_ = next_byte;
    // Near the end of the bytes or of `max`: a symbol at a time, each code
    // measured against the bits that really remain.
    if (bit_count_ < ROOT_BITS) {
        refill();
    }
    while (n < max) {
        const int16_t symbol = next();
        if (symbol < 0) {
            break;
        }
        symbols[n++] = static_cast<uint8_t>(symbol);
    }
    return n;
}

// A code longer than the table, from the node its first ROOT_BITS bits
// lead to: the same steps as the walk from the root, one bit each. 0 with
// the state unchanged when the coded bytes end first.
int16_t SymbolReader::walk_on_from(uint8_t node) {
    const uint64_t start_bits = bits_;
    const unsigned start_count = bit_count_;
    const uint32_t start_next_byte = next_byte_;
    consume(ROOT_BITS);
    const CodeTreeTable& tree = table_.tree();
    for (;;) {
        if (bit_count_ == 0) {
            refill();
            if (bit_count_ == 0) {
                break;
            }
        }
        const bool bit = (bits_ >> 63) != 0;
        consume(1);
        const CodeNode& current = tree.entries[node];
        const uint8_t child = bit ? current.right_child : current.left_child;
        if (child == 0) {
            if (bit_count_ < ROOT_BITS) {
                refill();
            }
            return bit ? current.right_symbol : current.left_symbol;
        }
        node = child;
    }
    bits_ = start_bits;
    bit_count_ = start_count;
    next_byte_ = start_next_byte;
    return -1;
}

// The symbol the table leaves open: on from its deep node when it has one
// and its first ROOT_BITS bits are there, else by the tree walk from its
// first bit, after which the buffer starts again where the walk stopped.
int16_t SymbolReader::walk_one() {
    const uint8_t deep = table_.deep_node(static_cast<uint32_t>(bits_ >> (64 - ROOT_BITS)));
    if (deep != 0 && bit_count_ >= ROOT_BITS) {
        const int16_t symbol = walk_on_from(deep);
        if (symbol >= 0) {
            return symbol;
        }
    }
    uint16_t read_pos = this->read_pos();
    uint8_t read_mask = this->read_mask();
    const int16_t symbol =
        read_symbol(table_.tree(), coded_, static_cast<uint16_t>(coded_len_), read_pos, read_mask);
    if (symbol < 0) {
        return symbol;
    }
    next_byte_ = read_pos;
    bits_ = 0;
    bit_count_ = 0;
    refill();
    consume(static_cast<unsigned>(std::countl_zero(read_mask)));
    return symbol;
}

} // namespace quilmar
