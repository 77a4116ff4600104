/*
 * Drives read_symbol, the bit-by-bit tree walk, through the Reader helper, which keeps the read
 * position and bit mask between calls. The tests pin the bit order, the -1 given when the bytes
 * end inside a code, and the rule that such a failure puts the read state back to the start of
 * that code.
 */
#include <gtest/gtest.h>

#include "glyph/symbol_walk.hpp"
#include "support/glyph_test_support.hpp"

namespace quilmar {
namespace {

using test::Bytes;

// Entry 1 is the root. Its fields are the left and right symbols, then the left and right
// children, where child 0 marks a leaf. A 0 bit goes left, so each single bit is a whole code.
CodeTreeTable root_with_leaves(uint8_t left_symbol, uint8_t right_symbol) {
    CodeTreeTable tree;
    tree.entries[1] = {left_symbol, right_symbol, 0, 0};
    tree.set_header(1, 0);
    return tree;
}

// Refers to the tree, which must outlive it, but owns the coded bytes. Their address and length
// are taken anew at each call, so a test may append bytes between calls.
struct Reader {
    const CodeTreeTable& tree;
    Bytes coded;
    uint16_t read_pos = 0;
    uint8_t read_mask = 0x80;

    int16_t next() {
        return read_symbol(tree, coded.data(), static_cast<uint16_t>(coded.size()), read_pos,
                           read_mask);
    }
};

TEST(ReadSymbol, ReadsBitsFromTheMostSignificantDownAcrossBytes) {
    const CodeTreeTable tree = root_with_leaves(7, 9);
    Reader reader{tree, {0xA0, 0x01}};
    const int16_t expected[16] = {9, 7, 9, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 9};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(reader.next(), expected[i]) << "bit " << i;
    }
    EXPECT_EQ(reader.read_pos, 2);
    EXPECT_EQ(reader.read_mask, 0x80);
    EXPECT_EQ(reader.next(), -1);
}

TEST(ReadSymbol, IncompleteSymbolLeavesTheReadStateAtItsStart) {
    const CodeTreeTable tree = test::tree_for({{5, "0"}, {6, "10"}, {255, "11"}});
    // Seven one-bit symbols, then the first bit of a two-bit code.
    Reader reader{tree, {0x01}};
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(reader.next(), 5);
    }
    EXPECT_EQ(reader.next(), -1);
    EXPECT_EQ(reader.read_pos, 0);
    EXPECT_EQ(reader.read_mask, 0x01);
    // The same code completed by a further byte is 255, not the failure.
    reader.coded.push_back(0x80);
    EXPECT_EQ(reader.next(), 255);
    EXPECT_EQ(reader.read_pos, 1);
    EXPECT_EQ(reader.read_mask, 0x40);
}

TEST(ReadSymbol, NoCodedBytesGiveNoSymbol) {
    const CodeTreeTable tree = root_with_leaves(1, 2);
    Reader reader{tree, {}};
    EXPECT_EQ(reader.next(), -1);
    EXPECT_EQ(reader.read_pos, 0);
    EXPECT_EQ(reader.read_mask, 0x80);
}

TEST(ReadSymbol, AllZeroRootDecodesEveryBitAsSymbolZero) {
    const CodeTreeTable tree; // every entry zero
    Reader reader{tree, {0xFF}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(reader.next(), 0) << "bit " << i;
    }
    EXPECT_EQ(reader.next(), -1);
}

TEST(ReadSymbol, LoopingTreeEndsWithTheCodedBytes) {
    CodeTreeTable tree;
    // Nodes 1 and 2 lead to each other on either bit and meet no leaf. The walk still ends, as
    // each step uses up one of the 24 bits.
    tree.entries[1] = {0, 0, 2, 2};
    tree.entries[2] = {0, 0, 1, 1};
    Reader reader{tree, {0x5A, 0xC3, 0x00}};
    EXPECT_EQ(reader.next(), -1);
    EXPECT_EQ(reader.read_pos, 0);
    EXPECT_EQ(reader.read_mask, 0x80);
}

} // namespace
} // namespace quilmar
