#include <gtest/gtest.h>

#include <ostream>

#include "format/fatal_error.hpp"
#include "huffman/code_tree.hpp"
#include "huffman/node_allocator.hpp"
#include "huffman_test_support.hpp"

namespace quilmar::test {
namespace {

constexpr uint32_t CHECKSUM = 0x00123456;
constexpr uint8_t UNTOUCHED = 0xA5;

CodeTreeTable prefilled_table() {
    CodeTreeTable table;
    for (auto& entry : table.entries) {
        entry = CodeNode{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
    }
    return table;
}

struct TreeCase {
    const char* name;
    ByteCounts counters;
    uint32_t checksum;
    std::vector<uint8_t> expected; // the entries the file carries, header first
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkedTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(WorkedTrees, BuildTheTableByteForByteAndLeaveLaterEntriesAlone) {
    const TreeCase& c = GetParam();
    CodeTreeTable table = prefilled_table();

    const int entries = build_code_tree(table, c.counters, c.checksum);

    ASSERT_EQ(static_cast<size_t>(entries) * CODE_ENTRY_SIZE, c.expected.size());
    EXPECT_EQ(table_bytes(table, static_cast<size_t>(entries)), c.expected);
    for (size_t i = static_cast<size_t>(entries); i < CODE_TREE_ENTRIES; ++i) {
        const auto bytes = table.entry_bytes(i);
        ASSERT_EQ(bytes, (std::array<uint8_t, 4>{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}))
            << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CodeTree, WorkedTrees,
    ::testing::Values(
        // The sort leaves 0x20 in front of 0x10, so 0x20 goes left.
        TreeCase{"TwoEqualCounters",
                 counters_of({{0x10, 3}, {0x20, 3}}),
                 CHECKSUM,
                 {0x01, 0x56, 0x34, 0x12, 0x20, 0x10, 0x00, 0x00}},
        // Sorted 0xFE, 0x69, 0xDA; the merged 4 goes behind 0xDA.
        TreeCase{"TiesInTheSort",
                 counters_of({{0x69, 2}, {0xDA, 3}, {0xFE, 2}}),
                 0x00ABCDEF,
                 {0x02, 0xEF, 0xCD, 0xAB, 0xDA, 0x00, 0x00, 0x02, 0xFE, 0x69, 0x00, 0x00}},
        // Node 4 of weight 2 goes in front of 0x01 and 0xFF, both weight 2.
        TreeCase{"MergedWeightEqualToTheLightest",
                 counters_of({{0x00, 5}, {0x01, 2}, {0x03, 1}, {0xFE, 1}, {0xFF, 2}}),
                 CHECKSUM,
                 {0x04, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x02, 0xFF, 0x00,
                  0x00, 0x03, 0x00, 0x01, 0x04, 0x00, 0x03, 0xFE, 0x00, 0x00}},
        // Node 4 of weight 2 goes behind 0x04 of weight 2; the checksum's top
        // byte is not kept.
        TreeCase{"MergedWeightEqualToAHeavierOne",
                 counters_of({{0x01, 1}, {0x02, 1}, {0x03, 1}, {0x04, 2}, {0x05, 3}}),
                 0x01000203,
                 {0x04, 0x03, 0x02, 0x00, 0x00, 0x00, 0x03, 0x02, 0x00, 0x05,
                  0x04, 0x00, 0x03, 0x04, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00}},
        // One byte value: a root with that value on both sides.
        TreeCase{"OneNonZeroCounter",
                 counters_of({{0x41, 9}}),
                 CHECKSUM,
                 {0x01, 0x56, 0x34, 0x12, 0x41, 0x41, 0x00, 0x00}},
        TreeCase{"OneNonZeroCounterForByteZero",
                 counters_of({{0x00, 1}}),
                 0xFFFFFFFF,
                 {0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        // No byte value: the header alone.
        TreeCase{"NoNonZeroCounter", ByteCounts{}, CHECKSUM, {0x00, 0x56, 0x34, 0x12}}),
    [](const auto& info) { return std::string(info.param.name); });

class AllCountersEqual : public ::testing::TestWithParam<uint32_t> {};

// Node 128 (the last two leaves) weighs as much as nodes 255 to 129 and so
// goes in front of them: node 127 joins 128 on the left with 255 on the right.
TEST_P(AllCountersEqual, GiveTheFullTableWithTheDocumentedNodes) {
    ByteCounts counters;
    counters.fill(GetParam());
    CodeTreeTable table;

    ASSERT_EQ(build_code_tree(table, counters, CHECKSUM), 256);

    using Entry = std::array<uint8_t, 4>;
    EXPECT_EQ(table.entry_bytes(0), (Entry{0xFF, 0x56, 0x34, 0x12}));
    EXPECT_EQ(table.entry_bytes(255), (Entry{0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(table.entry_bytes(128), (Entry{0xFE, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(table.entry_bytes(127), (Entry{0x00, 0x00, 128, 255}));
    EXPECT_EQ(table.entry_bytes(1), (Entry{0x00, 0x00, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(CodeTree, AllCountersEqual, ::testing::Values(1u, 7u, 1000000u));

TEST(NodeAllocator, HandsOutIndicesDownToZeroThenEndsTheRun) {
    NodeAllocator nodes(2);
    EXPECT_EQ(nodes.alloc_node(), 2);
    EXPECT_EQ(nodes.alloc_node(), 1);
    EXPECT_EQ(nodes.alloc_node(), 0);
    try {
        nodes.alloc_node();
        FAIL() << "no fatal error once the indices are used up";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.message, "Error occured while generating the binary tree");
        EXPECT_STREQ(error.module, "HUFFMAN");
    }
}

} // namespace
} // namespace quilmar::test
