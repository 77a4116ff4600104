// Helpers shared by the Huffman coder tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "format/font_file.hpp"
#include "glyph/decoder.hpp"
#include "huffman/code_table.hpp"
#include "huffman/code_tree.hpp"
#include "reference/bit_writer.hpp"
#include "reference/memory_sink.hpp"

namespace quilmar::test {

// Counters that are 0 except for the listed byte values.
inline ByteCounts counters_of(std::initializer_list<std::pair<uint8_t, uint32_t>> counts) {
    ByteCounts counters{};
    for (const auto& [byte, count] : counts) {
        counters[byte] = count;
    }
    return counters;
}

// Counters of the ten-bit-code example: 0x30 to 0x3A weighted 1, 1, 2, 3, 5, ...
inline ByteCounts fibonacci_counters() {
    return counters_of({{0x30, 1},
                        {0x31, 1},
                        {0x32, 2},
                        {0x33, 3},
                        {0x34, 5},
                        {0x35, 8},
                        {0x36, 13},
                        {0x37, 21},
                        {0x38, 34},
                        {0x39, 55},
                        {0x3A, 89}});
}

// Entries 0 to count - 1 of a table as the file carries them.
inline std::vector<uint8_t> table_bytes(const CodeTreeTable& table, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        const auto entry = table.entry_bytes(i);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// "101" -> {0xA0}: a bit string packed most significant bit first.
inline std::vector<uint8_t> pack_bits(const std::string& bits) {
    std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (size_t k = 0; k < bits.size(); ++k) {
        if (bits[k] == '1') {
            bytes[k / 8] = static_cast<uint8_t>(bytes[k / 8] | (0x80 >> (k % 8)));
        }
    }
    return bytes;
}

// A code table entry as its bit string, first bit first; "" for no code,
// "<bad block>" when the block is not 1 + ceil(L / 8) bytes long.
inline std::string code_string(const std::vector<uint8_t>& code) {
    if (code.empty()) {
        return "";
    }
    const unsigned length = code[0];
    if (code.size() != 1 + (length + 7) / 8) {
        return "<bad block>";
    }
    std::string bits;
    for (unsigned k = 0; k < length; ++k) {
        bits += (code[1 + k / 8] & (0x80 >> (k % 8))) != 0 ? '1' : '0';
    }
    return bits;
}

struct BuiltCode {
    CodeTreeTable table;
    CodeTable codes;
    int entry_count = 0;
};

// The whole coder set-up the driver runs: tree, then codes from the root.
inline BuiltCode build_code(const ByteCounts& counters, uint32_t checksum = 0) {
    BuiltCode built;
    built.entry_count = build_code_tree(built.table, counters, checksum);
    make_codes(built.table, built.codes, 1, 0);
    return built;
}

// Packs the codes of `message` as one glyph stream: reset, one write per
// byte, flush.
inline std::vector<uint8_t> encode(const CodeTable& codes, const std::vector<uint8_t>& message) {
    MemorySink sink;
    BitWriter writer(sink);
    writer.put_bits(nullptr, 0, BitsMode::BITS_RESET);
    for (const uint8_t byte : message) {
        const std::vector<uint8_t>& code = codes[byte];
        if (code.empty()) {
            ADD_FAILURE() << "no code for byte value " << int{byte};
            return {};
        }
        writer.put_bits(code.data() + 1, code[0], BitsMode::BITS_WRITE);
    }
    writer.put_bits(nullptr, 0, BitsMode::BITS_FLUSH);
    return sink.bytes;
}

// Decodes `count` symbols from a glyph stream; stops early at -1.
inline std::vector<int> decode(const CodeTreeTable& tree, const std::vector<uint8_t>& coded,
                               size_t count) {
    std::vector<int> symbols;
    uint16_t read_pos = 0;
    uint8_t read_mask = 0x80;
    while (symbols.size() < count) {
        const int symbol = read_symbol(tree, coded.data(), static_cast<uint16_t>(coded.size()),
                                       read_pos, read_mask);
        symbols.push_back(symbol);
        if (symbol < 0) {
            break;
        }
    }
    return symbols;
}

} // namespace quilmar::test
