#include "glyph/symbol_walk.hpp"

namespace quilmar {

namespace {

constexpr uint8_t ROOT_NODE = 1;
constexpr uint8_t FIRST_BIT_MASK = 0x80;
constexpr int16_t INCOMPLETE_SYMBOL = -1;

} // namespace

int16_t read_symbol(const CodeTreeTable& tree, const uint8_t* coded, uint16_t coded_len,
                    uint16_t& read_pos, uint8_t& read_mask) {
    const uint16_t symbol_pos = read_pos;
    const uint8_t symbol_mask = read_mask;
    // A child index is one byte, so every step stays inside the 256 entries;
    // each step takes one bit, so a looping tree ends when the bytes do.
    uint8_t node = ROOT_NODE;
    for (;;) {
        if (read_pos >= coded_len) {
            read_pos = symbol_pos;
            read_mask = symbol_mask;
            return INCOMPLETE_SYMBOL;
        }
        const bool bit = (coded[read_pos] & read_mask) != 0;
        read_mask = static_cast<uint8_t>(read_mask >> 1);
        if (read_mask == 0) {
            ++read_pos;
            read_mask = FIRST_BIT_MASK;
        }
        const CodeNode& current = tree.entries[node];
        const uint8_t child = bit ? current.right_child : current.left_child;
        if (child == 0) {
            return bit ? current.right_symbol : current.left_symbol;
        }
        node = child;
    }
}

} // namespace quilmar
