/*
 * Makes input for the glyph decoder and runs it. A codebook maps symbols to strings of 0 and 1;
 * tree_for turns it into the decoder's tree and pack writes symbols with the same codes, so both
 * must get the same codebook. held_form applies the position-dependent byte keys, and
 * bezier_record spells out a record to compare with a decoded one.
 */
#include "support/glyph_test_support.hpp"

#include <stdexcept>

#include "glyph/decoder.hpp"

namespace quilmar::test {

// Gives each byte value its own eight bits, highest first, so packing leaves bytes unchanged. Its
// tree needs exactly 255 nodes, the most that tree_for can number.
Codebook byte_codebook() {
    Codebook codes;
    for (int symbol = 0; symbol < 256; ++symbol) {
        std::string bits;
        for (int bit = 7; bit >= 0; --bit) {
            bits += ((symbol >> bit) & 1) != 0 ? '1' : '0';
        }
        codes[static_cast<uint8_t>(symbol)] = bits;
    }
    return codes;
}

// A complete prefix code with lengths from two to four bits: no code begins another, and every bit
// sequence leads on to a symbol.
Codebook small_codebook() {
    return {{0, "00"},   {1, "01"},   {3, "100"},    {4, "101"},
            {5, "1100"}, {2, "1101"}, {254, "1110"}, {255, "1111"}};
}

CodeTreeTable tree_for(const Codebook& codes) {
    CodeTreeTable tree;
    // Node 1 is the root and 0 means no child, so new nodes are numbered from 2. After node 255
    // the counter wraps to 0, which marks the tree as full.
    uint8_t next_free = 2;
    for (const auto& [symbol, bits] : codes) {
        uint8_t node = 1;
        // The last bit is left out of the walk: it picks the left or right symbol of the node
        // reached. Code "101" goes right, then left, and sets that node's right symbol. A code
        // must therefore have at least one bit.
        for (size_t i = 0; i + 1 < bits.size(); ++i) {
            uint8_t& child =
                bits[i] == '1' ? tree.entries[node].right_child : tree.entries[node].left_child;
            if (child == 0) {
                if (next_free == 0) {
                    throw std::invalid_argument("code needs more than 255 nodes");
                }
                child = next_free++;
            }
            node = child;
        }
        CodeNode& leaf_parent = tree.entries[node];
        if (bits.back() == '1') {
            leaf_parent.right_symbol = symbol;
        } else {
            leaf_parent.left_symbol = symbol;
        }
    }
    // The number of the last node used; a counter that wrapped to 0 gives 255 here.
    tree.set_header(static_cast<uint8_t>(next_free - 1), 0);
    return tree;
}

// Bits fill each byte from the highest down, and the rest of the last byte is set to the fill bit.
// With the small codebook, symbols 3 and 0 give 100 and 00, and a fill of ones makes the byte
// 0x87.
Bytes pack(const Codebook& codes, const Bytes& symbols, bool fill) {
    Bytes bytes;
    size_t bit_count = 0;
    const auto put_bit = [&](bool bit) {
        if (bit_count % 8 == 0) {
            bytes.push_back(0);
        }
        if (bit) {
            bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80 >> (bit_count % 8)));
        }
        ++bit_count;
    };
    for (uint8_t symbol : symbols) {
        const auto code = codes.find(symbol);
        if (code == codes.end()) {
            throw std::invalid_argument("symbol without a code");
        }
        for (char bit : code->second) {
            put_bit(bit == '1');
        }
    }
    while (bit_count % 8 != 0) {
        put_bit(fill);
    }
    return bytes;
}

int key_index_a(int32_t glyph_index, int32_t k) {
    // The remainder takes the sign of the dividend, so 17 is added to bring it into 0 to 16: glyph
    // 2 at k = 5 gives -3, then 14.
    return (((glyph_index - k) % 17) + 17) % 17;
}
int key_index_b(int32_t glyph_index, int32_t k) {
    return (glyph_index + k) % 19;
}

Bytes held_form(const Bytes& plain, int32_t glyph_index) {
    Bytes held;
    for (size_t k = 0; k < plain.size(); ++k) {
        const int a = key_index_a(glyph_index, static_cast<int32_t>(k));
        const int b = key_index_b(glyph_index, static_cast<int32_t>(k));
        // Undone by subtracting b, applying both XORs again and adding a. The cast keeps the low
        // eight bits, so a difference below zero wraps and still comes back.
        held.push_back(
            static_cast<uint8_t>(((plain[k] - a) ^ KEY_TABLE_A[a] ^ KEY_TABLE_B[b]) + b));
    }
    return held;
}

Decoded decode(const GlyphFormat& format, const CodeTreeTable& tree, const Bytes& coded,
               int32_t glyph_index, uint16_t capacity) {
    Bytes record(capacity);
    Decoded result;
    result.length =
        decode_glyph(format.grid_width, format.grid_height, tree, coded.data(), record.data(),
                     static_cast<uint16_t>(coded.size()), capacity, glyph_index, format.font_type);
    // With a length of zero or less the record stays empty, and the length alone tells the
    // outcome.
    if (result.length > 0) {
        record.resize(static_cast<size_t>(result.length));
        result.record = record;
    }
    return result;
}

Decoded decode_stream(const GlyphFormat& format, const Bytes& stream, int32_t glyph_index,
                      uint16_t capacity) {
    // Under the byte code every symbol is its own coded byte.
    static const CodeTreeTable byte_tree = tree_for(byte_codebook());
    return decode(format, byte_tree, stream, glyph_index, capacity);
}

// A Bezier record point: x, then y, as little-endian 16-bit words.
static void append_point(Bytes& record, int16_t x, int16_t y) {
    for (int16_t value : {x, y}) {
        record.push_back(static_cast<uint8_t>(value));
        record.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    }
}

Bytes bezier_record(std::initializer_list<int> commands_and_coordinates) {
    Bytes record;
    const std::vector<int> values(commands_and_coordinates);
    for (size_t i = 0; i < values.size();) {
        const auto command = static_cast<uint8_t>(values[i++]);
        record.push_back(command);
        // For lines and curves the command's value is itself the number of points that follow.
        // Each point takes two values from the list, so the list must hold them all.
        const int points = command == OP_MOVE                          ? 1
                           : command == OP_LINE || command == OP_CURVE ? command
                                                                       : 0;
        for (int p = 0; p < points; ++p, i += 2) {
            append_point(record, static_cast<int16_t>(values[i]),
                         static_cast<int16_t>(values[i + 1]));
        }
    }
    return record;
}

} // namespace quilmar::test
