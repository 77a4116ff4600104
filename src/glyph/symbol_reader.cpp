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
// the walk then decides.
SymbolTable::SymbolTable(const CodeTreeTable& tree) : tree_(tree) {
    if (tree_.node_count() > 0) {
        fill_below(ROOT_NODE, 0, 0);
    }
}

void SymbolTable::fill_below(uint8_t node, unsigned depth, uint32_t path) {
    const CodeNode& entry = tree_.entries[node];
    const unsigned length = depth + 1;
    for (const bool right : {false, true}) {
        const uint32_t code = path << 1 | (right ? 1u : 0u);
        const uint8_t child = right ? entry.right_child : entry.left_child;
        if (child == 0) {
            const uint8_t symbol = right ? entry.right_symbol : entry.left_symbol;
            const unsigned span = ROOT_BITS - length;
            const auto value = static_cast<uint16_t>(length << 8 | symbol);
            for (uint32_t rest = 0; rest < (1u << span); ++rest) {
                entries_[code << span | rest] = value;
            }
        } else if (length < ROOT_BITS && child <= tree_.node_count()) {
            fill_below(child, length, code);
        }
    }
}

// Eight bytes at a time while eight remain, after which every whole byte
// of free room is counted in; then byte by byte up to the last coded byte.
void SymbolReader::refill() {
    if (coded_len_ - next_byte_ >= 8) {
        bits_ |= load_be64(coded_ + next_byte_) >> bit_count_;
        next_byte_ += (63 - bit_count_) / 8;
        bit_count_ |= 56;
        return;
    }
    while (bit_count_ <= 56 && next_byte_ < coded_len_) {
        bits_ |= static_cast<uint64_t>(coded_[next_byte_++]) << (56 - bit_count_);
        bit_count_ += 8;
    }
}

// The symbol the table leaves open, by the tree walk from its first bit;
// the buffer then starts again where the walk stopped.
int16_t SymbolReader::walk_one() {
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
