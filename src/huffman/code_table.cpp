// Derives every leaf's code from a code tree: the sides taken on the way from
// the root, 0 for left and 1 for right, first side in the most significant
// bit of the first code byte.
#include "huffman/code_table.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {
namespace {

// One path bit per depth. A table of 255 nodes reaches depth 254 at most, so
// a deeper walk only comes from a table whose links loop.
constexpr unsigned MAX_DEPTH = 256;
using CodePath = std::array<uint8_t, MAX_DEPTH / 8>;

// One depth-first walk, carrying the path from the root to the node being
// visited. A walk that starts below the root reads the path above its start
// as left turns.
class CodeWalk {
  public:
    CodeWalk(const CodeTreeTable& table, CodeTable& code_table)
        : table_(table), code_table_(code_table) {}

    void visit(uint8_t node, unsigned depth) {
        if (depth >= MAX_DEPTH) {
            fatal_error(msg::CODE_TOO_LONG, HUFFMAN, __LINE__);
        }
        const CodeNode& entry = table_.entries[node];
        const unsigned length = depth + 1;

        set_path_bit(depth, false);
        take_side(entry.left_child, entry.left_symbol, length);
        set_path_bit(depth, true);
        take_side(entry.right_child, entry.right_symbol, length);
    }

  private:
    void take_side(uint8_t child, uint8_t symbol, unsigned length) {
        if (child != 0) {
            visit(child, length);
        } else {
            record(symbol, length);
        }
    }

    void set_path_bit(unsigned depth, bool right) {
        const auto bit = static_cast<uint8_t>(0x80 >> (depth % 8));
        uint8_t& byte = code_path_[depth / 8];
        byte = right ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }

    // A later leaf of the same byte value replaces an earlier one; only the
    // single-value tree has such a pair, and its code is the right side, 1.
    void record(uint8_t symbol, unsigned length) {
        const unsigned code_bytes = (length + 7) / 8;
        std::vector<uint8_t> code;
        try {
            code.resize(1 + code_bytes);
        } catch (const std::bad_alloc&) {
            fatal_error(msg::CODE_ALLOCATION, HUFFMAN, __LINE__);
        }
        code[0] = static_cast<uint8_t>(length);
        std::copy_n(code_path_.begin(), code_bytes, code.begin() + 1);
        code_table_[symbol] = std::move(code);
    }

    const CodeTreeTable& table_;
    CodeTable& code_table_;
    CodePath code_path_{};
};

} // namespace

// A table whose node_count is 0 has no node at all, not even a root: the
// walk then records nothing and leaves every byte value without a code.
void make_codes(const CodeTreeTable& table, CodeTable& code_table, uint8_t node, unsigned depth) {
    if (depth == 0) {
        code_table = CodeTable{};
    }
    if (table.node_count() == 0) {
        return;
    }
    CodeWalk(table, code_table).visit(node, depth);
}

} // namespace quilmar
