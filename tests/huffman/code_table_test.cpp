#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "format/fatal_error.hpp"
#include "huffman/code_table.hpp"
#include "huffman_test_support.hpp"

namespace quilmar::test {
namespace {

ByteCounts all_equal_counters() {
    ByteCounts counters;
    counters.fill(4);
    return counters;
}

struct CodeCase {
    const char* name;
    ByteCounts counters;
    std::map<int, std::string> expected; // some or all codes, as bit strings
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkedCodes : public ::testing::TestWithParam<CodeCase> {};

// The table starts full of stale codes: walking from the root must clear
// it, so afterwards exactly the occurring byte values have a code.
TEST_P(WorkedCodes, GiveTheDocumentedCodesAndNoOthers) {
    const CodeCase& c = GetParam();
    CodeTreeTable table;
    build_code_tree(table, c.counters, 0);
    CodeTable codes;
    codes.fill({3, 0xE0});

    make_codes(table, codes, 1, 0);

    for (const auto& [byte, bits] : c.expected) {
        EXPECT_EQ(code_string(codes[byte]), bits) << "byte value " << byte;
    }
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(codes[byte].empty(), c.counters[byte] == 0) << "byte value " << byte;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CodeTable, WorkedCodes,
    ::testing::Values(
        CodeCase{"FiveValues",
                 counters_of({{0x01, 1}, {0x02, 1}, {0x03, 1}, {0x04, 2}, {0x05, 3}}),
                 {{0x03, "00"}, {0x04, "01"}, {0x01, "100"}, {0x02, "101"}, {0x05, "11"}}},
        CodeCase{
            "TwoEqualCounters", counters_of({{0x10, 3}, {0x20, 3}}), {{0x20, "0"}, {0x10, "1"}}},
        CodeCase{"AllCountersEqual",
                 all_equal_counters(),
                 {{0x00, "11111110"},
                  {0x01, "11111111"},
                  {0x02, "00000000"},
                  {0x03, "00000001"},
                  {0xFE, "11111100"},
                  {0xFF, "11111101"}}},
        CodeCase{"CodeLongerThanOneByte",
                 fibonacci_counters(),
                 {{0x30, "1111111100"}, {0x32, "111111111"}, {0x3A, "0"}}},
        // Both sides of the root hold the value; the right side, 1, wins.
        CodeCase{"OneNonZeroCounter", counters_of({{0x41, 9}}), {{0x41, "1"}}},
        CodeCase{"NoNonZeroCounter", ByteCounts{}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeTable, AllCountersEqualGiveOneFullCodeByteEach) {
    const BuiltCode built = build_code(all_equal_counters());
    for (int byte = 0; byte < 256; ++byte) {
        ASSERT_EQ(built.codes[byte].size(), 2u) << "byte value " << byte;
        EXPECT_EQ(built.codes[byte][0], 8) << "byte value " << byte;
    }
}

// Node i holds leaf i - 1 on the left and node i + 1 on the right; node 255
// ends in two leaves at depth 255, the deepest a 255-node table reaches.
CodeTreeTable deepest_chain() {
    CodeTreeTable table;
    table.set_header(255, 0);
    for (int i = 1; i < 255; ++i) {
        table.entries[i] = CodeNode{static_cast<uint8_t>(i - 1), 0, 0, static_cast<uint8_t>(i + 1)};
    }
    table.entries[255] = CodeNode{0xFE, 0xFF, 0, 0};
    return table;
}

TEST(CodeTable, DeepestChainGivesA255BitCode) {
    const CodeTreeTable table = deepest_chain();
    CodeTable codes;
    make_codes(table, codes, 1, 0);

    EXPECT_EQ(code_string(codes[0x00]), "0");
    EXPECT_EQ(code_string(codes[0xFE]), std::string(254, '1') + "0");
    EXPECT_EQ(code_string(codes[0xFF]), std::string(255, '1'));
    EXPECT_EQ(codes[0xFF].size(), 33u);
}

void expect_code_too_long(const CodeTreeTable& table, uint8_t node, unsigned depth) {
    CodeTable codes;
    try {
        make_codes(table, codes, node, depth);
        ADD_FAILURE() << "no fatal error at node " << int{node} << ", depth " << depth;
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.message, "Code too long !");
        EXPECT_STREQ(error.module, "HUFFMAN");
    }
}

TEST(CodeTable, LoopingTableEndsTheRunWithCodeTooLong) {
    CodeTreeTable table;
    table.set_header(1, 0);
    table.entries[1] = CodeNode{0x00, 0x01, 1, 0}; // the left side leads back to itself
    expect_code_too_long(table, 1, 0);
}

// Depth 256 is the first the path cannot hold, even for a node of two leaves.
TEST(CodeTable, NodeAtDepth256EndsTheRunWithCodeTooLong) {
    expect_code_too_long(deepest_chain(), 255, 256);
}

} // namespace
} // namespace quilmar::test
