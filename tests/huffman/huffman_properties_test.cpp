// Properties of the whole coder over random byte counts with fixed seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <queue>
#include <random>

#include "huffman_test_support.hpp"

namespace quilmar::test {
namespace {

// Counts of several shapes: few or many byte values, many ties (small
// counts) or hardly any (wide or exponentially spread counts). At least two
// values occur, and the total stays far below 2^32.
ByteCounts random_counters(uint32_t seed) {
    std::mt19937 rng(seed);
    const int distinct = std::uniform_int_distribution<int>(2, 256)(rng);
    std::array<int, 256> values{};
    for (int i = 0; i < 256; ++i) {
        values[i] = i;
    }
    std::shuffle(values.begin(), values.end(), rng);

    const int shape = static_cast<int>(seed % 4);
    std::uniform_int_distribution<uint32_t> small(1, 4);
    std::uniform_int_distribution<uint32_t> wide(1, 1u << 16);
    std::uniform_int_distribution<int> exponent(0, 20);
    ByteCounts counters{};
    for (int i = 0; i < distinct; ++i) {
        uint32_t count = 1;
        switch (shape) {
        case 0:
            count = small(rng);
            break;
        case 1:
            count = wide(rng);
            break;
        case 2:
            count = 1u << exponent(rng);
            break;
        default:
            count = i < 2 ? small(rng) : wide(rng);
            break;
        }
        counters[values[i]] = count;
    }
    return counters;
}

// The weighted code length of any optimal prefix code: the sum of all merged
// weights of a textbook construction.
uint64_t optimal_weighted_length(const ByteCounts& counters) {
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> weights;
    for (const uint32_t count : counters) {
        if (count != 0) {
            weights.push(count);
        }
    }
    uint64_t total = 0;
    while (weights.size() > 1) {
        const uint64_t lightest = weights.top();
        weights.pop();
        const uint64_t next = weights.top();
        weights.pop();
        total += lightest + next;
        weights.push(lightest + next);
    }
    return total;
}

class RandomCounters : public ::testing::TestWithParam<uint32_t> {
  protected:
    ByteCounts counters = random_counters(GetParam());
    BuiltCode built = build_code(counters, GetParam());
    int distinct = static_cast<int>(
        std::count_if(counters.begin(), counters.end(), [](uint32_t c) { return c != 0; }));
};

// Every node is reached once, from a parent with a smaller index, and every
// occurring byte value is a leaf exactly once.
TEST_P(RandomCounters, TreeIsRootedAtEntryOneWithChildrenAfterTheirParents) {
    const int node_count = built.table.node_count();
    ASSERT_EQ(node_count, distinct - 1);
    ASSERT_EQ(built.entry_count, distinct);
    EXPECT_EQ(built.table.checksum(), GetParam() & CHECKSUM_MASK);

    std::array<int, 256> times_reached{};
    std::array<int, 256> leaf_count{};
    for (int parent = 1; parent <= node_count; ++parent) {
        const CodeNode& node = built.table.entries[parent];
        for (const auto& [child, symbol] : {std::pair{node.left_child, node.left_symbol},
                                            std::pair{node.right_child, node.right_symbol}}) {
            if (child == 0) {
                ++leaf_count[symbol];
                continue;
            }
            ASSERT_GT(child, parent);
            ASSERT_LE(child, node_count);
            ++times_reached[child];
        }
    }
    for (int i = 2; i <= node_count; ++i) {
        EXPECT_EQ(times_reached[i], 1) << "node " << i;
    }
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(leaf_count[byte], counters[byte] != 0 ? 1 : 0) << "byte value " << byte;
    }
}

// Each code, read on its own, walks to its own byte value in exactly its
// length: so no code is a prefix of another.
TEST_P(RandomCounters, EveryOccurringValueHasACodeThatWalksBackToIt) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::vector<uint8_t>& code = built.codes[byte];
        ASSERT_EQ(code.empty(), counters[byte] == 0) << "byte value " << byte;
        if (code.empty()) {
            continue;
        }
        ASSERT_EQ(code.size(), 1u + (code[0] + 7u) / 8u) << "byte value " << byte;
        uint16_t read_pos = 0;
        uint8_t read_mask = 0x80;
        EXPECT_EQ(read_symbol(built.table, code.data() + 1, static_cast<uint16_t>(code.size() - 1),
                              read_pos, read_mask),
                  byte);
        const int bits_read = read_pos * 8 + std::countl_zero(read_mask);
        EXPECT_EQ(bits_read, code[0]) << "byte value " << byte;
    }
}

TEST_P(RandomCounters, CodeLengthsAreOptimal) {
    uint64_t weighted_length = 0;
    for (int byte = 0; byte < 256; ++byte) {
        if (counters[byte] != 0) {
            weighted_length += uint64_t{counters[byte]} * built.codes[byte][0];
        }
    }
    EXPECT_EQ(weighted_length, optimal_weighted_length(counters));
}

// A glyph of random occurring values packs into ceil(T / 8) bytes and reads
// back unchanged.
TEST_P(RandomCounters, GlyphStreamRoundTrips) {
    std::vector<uint8_t> occurring;
    for (int byte = 0; byte < 256; ++byte) {
        if (counters[byte] != 0) {
            occurring.push_back(static_cast<uint8_t>(byte));
        }
    }
    std::mt19937 rng(GetParam() + 1000);
    std::uniform_int_distribution<size_t> pick(0, occurring.size() - 1);
    std::vector<uint8_t> glyph(500);
    unsigned total_bits = 0;
    for (uint8_t& byte : glyph) {
        byte = occurring[pick(rng)];
        total_bits += built.codes[byte][0];
    }

    const std::vector<uint8_t> coded = encode(built.codes, glyph);

    EXPECT_EQ(coded.size(), (total_bits + 7) / 8);
    EXPECT_EQ(decode(built.table, coded, glyph.size()),
              std::vector<int>(glyph.begin(), glyph.end()));
}

INSTANTIATE_TEST_SUITE_P(Huffman, RandomCounters, ::testing::Range(1u, 41u));

} // namespace
} // namespace quilmar::test
