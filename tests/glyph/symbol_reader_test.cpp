/*
 * Checks the table-driven SymbolReader against read_symbol, the plain tree walk. The first tests
 * look into SymbolTable: which codes a root entry decides, and what the deep tables add for longer
 * codes. The later ones read the same bytes symbol by symbol, in runs and two glyphs at a time,
 * and compare the symbols and mostly the final read state with the walk or with a reader working
 * alone. A shared list of odd trees and both kinds of reader instructions feed most of these
 * comparisons.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "glyph/decoder.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/symbol_walk.hpp"
#include "support/glyph_test_support.hpp"

namespace quilmar {
namespace {

using test::Bytes;

// What a root entry decides, spelled out.
struct Decided {
    // In the order the codes stand in the bits, with repeats kept.
    std::vector<uint8_t> symbols;
    unsigned length = 0;       // of all its codes
    unsigned first_length = 0; // of the first one alone

    bool operator==(const Decided&) const = default;
};

// Lets a failed comparison print both values. Symbols are cast to int because a uint8_t would be
// printed as a character.
std::ostream& operator<<(std::ostream& out, const Decided& decided) {
    out << "{symbols";
    for (const uint8_t symbol : decided.symbols) {
        out << ' ' << static_cast<int>(symbol);
    }
    return out << ", length " << decided.length << ", first " << decided.first_length << '}';
}

// The root entry for the ROOT_BITS bits that begin with `bits`, written as
// a string of 0 and 1, and go on with `rest`.
Decided decided_at(const SymbolTable& table, const std::string& bits, char rest = '0') {
    // `bits` must not be longer than ROOT_BITS, or the subtraction wraps round. The padding counts
    // as input too: codes found in it appear in the result, so `rest` is part of each expectation.
    const std::string all = bits + std::string(ROOT_BITS - bits.size(), rest);
    const auto next_bits = static_cast<uint32_t>(std::stoul(all, nullptr, 2));
    const RootEntry entry = table.entry(next_bits);
    Decided decided{{}, entry_length(entry), table.first_length(next_bits)};
    for (unsigned k = 0; k < entry_code_count(entry); ++k) {
        decided.symbols.push_back(entry_symbol(entry, k));
    }
    return decided;
}

// A zero entry: no symbols and both lengths 0, so the table leaves these bits to other means.
const Decided NOTHING{};

TEST(SymbolTable, ShortCodesFillEveryEntryThatBeginsWithThem) {
    const SymbolTable table(test::tree_for({{5, "0"}, {6, "10"}, {255, "11"}}));
    // The padding zeros are codes of their own, so three codes "0" fill the entry and take 3 bits.
    // An entry stops at three codes although more bits are left.
    EXPECT_EQ(decided_at(table, "0"), (Decided{{5, 5, 5}, 3, 1}));
    // The bits are 0, 11, 11 and further ones: symbol 5 with one bit, then 255 twice with two bits
    // each, 5 bits in all.
    EXPECT_EQ(decided_at(table, "01", '1'), (Decided{{5, 255, 255}, 5, 1}));
    EXPECT_EQ(decided_at(table, "10"), (Decided{{6, 5, 5}, 4, 2}));
    EXPECT_EQ(decided_at(table, "1010", '1'), (Decided{{6, 6, 255}, 6, 2}));
    EXPECT_EQ(decided_at(table, "11", '1'), (Decided{{255, 255, 255}, 6, 2}));
}

TEST(SymbolTable, TakesFurtherCodesOnlyWhenTheyEndInsideTheEntry) {
    // Codes 3 and 4 are ROOT_BITS - 1 bits long.
    const std::string ones(ROOT_BITS - 4, '1');
    const SymbolTable table(
        test::tree_for({{1, "0"}, {2, "10"}, {3, "11" + ones + "0"}, {4, "11" + ones + "1"}}));
    const std::string three = "11" + ones + "0";
    const std::string four = "11" + ones + "1";
    // One bit for code 1 and ROOT_BITS - 1 for code 3 fill the entry exactly, so both are decided.
    EXPECT_EQ(decided_at(table, "0" + three), (Decided{{1, 3}, ROOT_BITS, 1}));
    // After "10" there is room for ROOT_BITS - 2 bits, one short of code 3. The entry then holds
    // code 2 alone, and its length is 2, so that the unfinished code is read again from its first
    // bit.
    EXPECT_EQ(decided_at(table, "10" + three.substr(0, ROOT_BITS - 2)), (Decided{{2}, 2, 2}));
    // After code 4 one bit is left: a code of one bit fits, one of two not.
    EXPECT_EQ(decided_at(table, four, '0'), (Decided{{4, 1}, ROOT_BITS, ROOT_BITS - 1}));
    // The one bit left is a 1, which begins a longer code but completes none, so it stays out of
    // the length.
    EXPECT_EQ(decided_at(table, four, '1'), (Decided{{4}, ROOT_BITS - 1, ROOT_BITS - 1}));
    // A third code when it ends inside the entry too.
    EXPECT_EQ(decided_at(table, "0010"), (Decided{{1, 1, 2}, 4, 1}));
    EXPECT_EQ(decided_at(table, "00" + three.substr(0, ROOT_BITS - 2)), (Decided{{1, 1}, 2, 1}));
}

TEST(SymbolTable, LeavesToTheWalkWhatItCannotDecide) {
    // Codes of exactly ROOT_BITS bits are decided, longer ones are not.
    const std::string ones(ROOT_BITS - 1, '1');
    const SymbolTable deep(
        test::tree_for({{1, "0"}, {2, ones + "0"}, {3, ones + "10"}, {4, ones + "11"}, {7, "10"}}));
    // Code 2 has ROOT_BITS bits, the longest a root entry can decide. Codes 3 and 4 are one bit
    // longer and share the prefix looked up on the next line, which therefore decides nothing.
    EXPECT_EQ(decided_at(deep, ones + "0"), (Decided{{2}, ROOT_BITS, ROOT_BITS}));
    EXPECT_EQ(decided_at(deep, ones + "1"), NOTHING);
    // A long code after a short one leaves the short one alone in its entry.
    EXPECT_EQ(decided_at(deep, "10" + ones.substr(1)), (Decided{{7}, 2, 2}));

    // The tree's root is node 1, with symbol 1 on a 0 and node 2 on a 1. Lowering the count to 1
    // leaves the entry of node 2 filled in, but the table must not follow a link to it.
    CodeTreeTable past_count = test::tree_for({{1, "0"}, {2, "10"}, {3, "11"}});
    past_count.set_header(1, 0); // node 2 is now past the node count
    const SymbolTable cut(past_count);
    EXPECT_EQ(decided_at(cut, "00"), (Decided{{1, 1, 1}, 3, 1}));
    // The first bit gives symbol 1. The second leads to node 2, past the count, so the entry ends
    // after one code of one bit.
    EXPECT_EQ(decided_at(cut, "01"), (Decided{{1}, 1, 1}));
    EXPECT_EQ(decided_at(cut, "1"), NOTHING);

    // With no nodes even the root lies past the count, so nothing is decided, whereas read_symbol
    // reads symbol 0 for each bit of an all-zero tree.
    const SymbolTable no_nodes{CodeTreeTable{}};
    EXPECT_EQ(decided_at(no_nodes, "0"), NOTHING);
}

// What the deep table of the node that `bits` (ROOT_BITS of them) lead to
// decides for the DEEP_BITS bits that begin with `more`: {symbol, length of
// the whole code}, {0, 0} when it decides nothing, and {-1, 0} when `bits`
// lead to no deep node.
std::pair<int, unsigned> deep_decided_at(const SymbolTable& table, const std::string& bits,
                                         const std::string& more) {
    // Node 0 stands for no deep node. Real nodes are numbered from 1, so the value is free for
    // this.
    const uint8_t node = table.deep_node(static_cast<uint32_t>(std::stoul(bits, nullptr, 2)));
    if (node == 0) {
        return {-1, 0};
    }
    // `more` may have at most DEEP_BITS bits; shorter ones are filled up with zeros.
    const std::string all = more + std::string(DEEP_BITS - more.size(), '0');
    const uint16_t entry =
        table.deep_entry(node, static_cast<uint32_t>(std::stoul(all, nullptr, 2)));
    if (entry == 0) {
        return {0, 0};
    }
    // The high byte is the symbol. The masked low bits count just the bits past the root lookup,
    // so ROOT_BITS is added for the whole code.
    return {entry >> 8, ROOT_BITS + (entry & ENTRY_LENGTH_MASK)};
}

TEST(SymbolTable, CodesPastTheRootTableTakeTheDeepTableUpToItsEdge) {
    // Below ROOT_BITS ones: codes of ROOT_BITS + 1 to ROOT_BITS + DEEP_BITS
    // bits, and two one bit longer still.
    const std::string ones(ROOT_BITS, '1');
    // The loop gives symbol 10 + extra a code of ROOT_BITS + extra bits: ones, then a 0. Symbol 11
    // thus has one bit past the root table and symbol 10 + DEEP_BITS fills the deep table's width.
    // DEEP_BITS must stay below 30, or these symbols would run into 40 and 41.
    test::Codebook codes{{1, "0"}};
    std::string below = ones;
    for (unsigned extra = 1; extra <= DEEP_BITS; ++extra) {
        codes[static_cast<uint8_t>(10 + extra)] = below + "0";
        below += '1';
    }
    // `below` now holds ROOT_BITS + DEEP_BITS ones, so codes 40 and 41 end one bit past what the
    // deep table sees.
    codes[40] = below + "0";
    codes[41] = below + "1";
    // The kind of root entry must make no difference to the deep tables.
    for (const RootEntryCodes entry_codes :
         {RootEntryCodes::UP_TO_ENTRY_CODES, RootEntryCodes::FIRST_ONLY}) {
        const SymbolTable table(test::tree_for(codes), entry_codes);
        EXPECT_EQ(decided_at(table, ones), NOTHING);
        EXPECT_EQ(deep_decided_at(table, ones, "0"), (std::pair{11, ROOT_BITS + 1}));
        const std::string longest(DEEP_BITS - 1, '1');
        EXPECT_EQ(deep_decided_at(table, ones, longest + "0"),
                  (std::pair{10 + static_cast<int>(DEEP_BITS), ROOT_BITS + DEEP_BITS}));
        // DEEP_BITS ones are a proper prefix of codes 40 and 41, so the node has a deep table but
        // this entry of it is empty.
        EXPECT_EQ(deep_decided_at(table, ones, longest + "1"), (std::pair{0, 0u}));
        // Root entries that lead nowhere deep have no deep node.
        EXPECT_EQ(deep_decided_at(table, "0" + ones.substr(1), ""), (std::pair{-1, 0u}));
    }

    // A node that the root table meets at depth ROOT_BITS by many ways has
    // one deep table, filled from it: node 1 leads to node 2 on either bit,
    // node 2 to the leaf 7 on a 0 and back to node 1 on a 1. Every code is
    // of even length, so each ROOT_BITS bits of the form (x1)...x lead to
    // node 2.
    CodeTreeTable both_ways;
    both_ways.set_header(2, 0);
    both_ways.entries[1] = {0, 0, 2, 2};
    both_ways.entries[2] = {7, 0, 0, 1};
    // The path must end at node 2. Steps from node 1 alternate between the two nodes as long as no
    // leaf is met, so an odd number of them is needed.
    static_assert(ROOT_BITS % 2 == 1);
    const SymbolTable table(both_ways);
    for (const char x : {'0', '1'}) {
        std::string bits;
        // Each round adds two bits: one that goes from node 1 to node 2 whatever its value, and a
        // 1 that goes back. The last x then leads to node 2 again. With x as '0' and as '1' this
        // gives two different root lookups that must share one deep table.
        for (unsigned k = 0; k < ROOT_BITS / 2; ++k) {
            bits += (k % 2 ? '1' : x);
            bits += '1';
        }
        bits += x;
        EXPECT_EQ(decided_at(table, bits), NOTHING) << bits;
        EXPECT_EQ(deep_decided_at(table, bits, "0"), (std::pair{7, ROOT_BITS + 1})) << bits;
        // The 1 goes back to node 1, x on to node 2, and the 0 reaches leaf 7: three bits past the
        // root lookup.
        EXPECT_EQ(deep_decided_at(table, bits, "1" + std::string(1, x) + "0"),
                  (std::pair{7, ROOT_BITS + 3}))
            << bits;
        // On ones alone the path circles between the nodes and meets no leaf.
        EXPECT_EQ(deep_decided_at(table, bits, std::string(DEEP_BITS, '1')), (std::pair{0, 0u}))
            << bits;
    }
}

// Trees that a font may carry, however odd, read against the tree walk.
struct HostileTree {
    const char* name;
    CodeTreeTable tree;
};

// The first four trees are made from prefix codes and differ in code length. The others are filled
// in by hand, with links that loop, point past the node count or are missing, which a prefix code
// would not give. The reader must treat each as read_symbol does, so none of them has expected
// symbols written down.
std::vector<HostileTree> hostile_trees() {
    std::vector<HostileTree> trees;
    trees.push_back({"balanced", test::tree_for(test::byte_codebook())});
    trees.push_back({"codes up to 13 bits", test::tree_for({{1, "0"},
                                                            {2, "10"},
                                                            {3, "110"},
                                                            {4, "111111111110"},
                                                            {5, "1111111111110"},
                                                            {6, "1111111111111"},
                                                            {7, "11100"},
                                                            {8, "11101"},
                                                            {9, "111100"},
                                                            {10, "111101"},
                                                            {11, "1111100"},
                                                            {12, "1111101"},
                                                            {13, "11111100"},
                                                            {14, "11111101"},
                                                            {15, "111111100"},
                                                            {16, "111111101"},
                                                            {17, "1111111100"},
                                                            {18, "1111111101"},
                                                            {19, "11111111100"},
                                                            {20, "11111111101"}})});
    test::Codebook four_bits;
    for (uint8_t symbol = 0; symbol < 16; ++symbol) {
        // Symbol n gets the four-bit code n and the value 16n + 3, so 0 becomes 3 and 15 becomes
        // 243. The values are distinct and none is 0.
        four_bits[static_cast<uint8_t>(symbol * 16 + 3)] = std::bitset<4>(symbol).to_string();
    }
    trees.push_back(
        {"sixteen codes of four bits, three to every entry", test::tree_for(four_bits)});
    test::Codebook unary;
    for (uint8_t length = 1; length < 20; ++length) {
        // Symbol n has n - 1 ones and a 0: 1 is "0", 2 is "10", and 19 has 18 ones before its 0.
        // Symbol 20, with twenty ones, completes the code.
        unary[length] = std::string(length - 1u, '1') + "0";
    }
    unary[20] = std::string(20, '1');
    trees.push_back({"codes of 1 to 20 bits", test::tree_for(unary)});
    // Node 1 gives 4 on a 0 and goes to node 2 on a 1; node 2 goes back on a 0 and gives 9 on a 1.
    // Symbol 4 thus has the codes "0", "100", "10100" and so on, with no longest one.
    HostileTree cycle{"two nodes linked both ways", {}};
    cycle.tree.set_header(2, 0);
    cycle.tree.entries[1] = {4, 0, 0, 2};
    cycle.tree.entries[2] = {0, 9, 1, 0};
    trees.push_back(cycle);
    // A 1 starts again at the root, so symbol 3 is read from a 0 after however many ones.
    HostileTree back_to_root{"right child back to the root", {}};
    back_to_root.tree.set_header(1, 0);
    back_to_root.tree.entries[1] = {3, 0, 0, 1};
    trees.push_back(back_to_root);
    HostileTree no_leaf{"a loop that meets no leaf", {}};
    no_leaf.tree.set_header(1, 0);
    no_leaf.tree.entries[1] = {0, 0, 1, 1};
    trees.push_back(no_leaf);
    HostileTree leaf_root{"root with two leaves", {}};
    leaf_root.tree.set_header(1, 0);
    leaf_root.tree.entries[1] = {7, 9, 0, 0};
    trees.push_back(leaf_root);
    // The count is 1, yet the root links to entry 200 and that one to entry 201, both filled in.
    // The table builder stops at the count, so the reader has to reach the walk's result for these
    // bits in another way.
    HostileTree past_count{"child past the node count", {}};
    past_count.tree.set_header(1, 0);
    past_count.tree.entries[1] = {0, 0, 200, 0};
    past_count.tree.entries[200] = {11, 0, 0, 201};
    past_count.tree.entries[201] = {12, 13, 0, 0};
    trees.push_back(past_count);
    trees.push_back({"no nodes", {}});
    return trees;
}

// Each hostile tree with each kind of root entries.
std::vector<std::pair<HostileTree, RootEntryCodes>> every_hostile_table() {
    std::vector<std::pair<HostileTree, RootEntryCodes>> all;
    for (const HostileTree& hostile : hostile_trees()) {
        for (const RootEntryCodes codes :
             {RootEntryCodes::UP_TO_ENTRY_CODES, RootEntryCodes::FIRST_ONLY}) {
            all.emplace_back(hostile, codes);
        }
    }
    return all;
}

std::string reader_name(ReaderInstructions instructions) {
    return instructions == ReaderInstructions::FASTEST ? "fastest reader"
                                                       : "reader for any processor";
}

std::string entry_codes_name(RootEntryCodes codes) {
    return codes == RootEntryCodes::FIRST_ONLY ? "entries of one code" : "entries of more codes";
}

// Each of `values` with each reader's instructions.
std::vector<std::pair<int32_t, ReaderInstructions>>
every_reader_and(std::initializer_list<int32_t> values) {
    std::vector<std::pair<int32_t, ReaderInstructions>> all;
    for (const ReaderInstructions instructions :
         {ReaderInstructions::ANY_PROCESSOR, ReaderInstructions::FASTEST}) {
        for (const int32_t value : values) {
            all.emplace_back(value, instructions);
        }
    }
    return all;
}

TEST(SymbolTable, EntriesOfOneCodeHoldTheFirstCodeOfTheFullEntries) {
    for (const HostileTree& hostile : hostile_trees()) {
        const SymbolTable full(hostile.tree, RootEntryCodes::UP_TO_ENTRY_CODES);
        const SymbolTable first_only(hostile.tree, RootEntryCodes::FIRST_ONLY);
        for (uint32_t bits = 0; bits < (1u << ROOT_BITS); ++bits) {
            const RootEntry entry = full.entry(bits);
            // Builds a one-code entry from the full one: the symbol in the low byte, the length
            // from bit 24 and the code count 1 from bit 30. Symbol 5 with a one-bit code gives
            // 0x41000005. An entry that decides nothing stays 0 in both tables.
            const RootEntry expected = entry == 0 ? 0
                                                  : RootEntry{entry_symbol(entry, 0)} |
                                                        RootEntry{full.first_length(bits)} << 24 |
                                                        RootEntry{1} << 30;
            ASSERT_EQ(first_only.entry(bits), expected) << hostile.name << ", bits " << bits;
            ASSERT_EQ(full.length(bits), entry_length(entry)) << hostile.name << ", bits " << bits;
            ASSERT_EQ(first_only.length(bits), entry_length(expected))
                << hostile.name << ", bits " << bits;
            ASSERT_EQ(first_only.first_length(bits), full.first_length(bits)) << hostile.name;
            const uint8_t deep = full.deep_node(bits);
            ASSERT_EQ(first_only.deep_node(bits), deep) << hostile.name << ", bits " << bits;
            // The deep tables are compared in full, but just for root lookups that lead to a deep
            // node; for node 0 the loop does not start.
            for (uint32_t next = 0; deep != 0 && next < (1u << DEEP_BITS); ++next) {
                ASSERT_EQ(first_only.deep_entry(deep, next), full.deep_entry(deep, next))
                    << hostile.name << ", node " << int{deep};
            }
        }
    }
    // A table built from no tree must answer 0 to each lookup, that is, decide nothing.
    const SymbolTable empty;
    for (uint32_t bits = 0; bits < (1u << ROOT_BITS); ++bits) {
        ASSERT_EQ(empty.entry(bits), 0u);
        ASSERT_EQ(empty.first_length(bits), 0u);
        ASSERT_EQ(empty.length(bits), 0u);
        ASSERT_EQ(empty.deep_node(bits), 0u);
    }
}

TEST(SymbolReader, AgreesWithTheTreeWalkAtEveryStepToTheEnd) {
    // Long enough for the eight-byte refill, with lengths that end in the
    // middle of the final eight bytes and at every bit boundary.
    Bytes coded;
    for (int i = 0; i < 45; ++i) {
        // A fixed mix of values, so that a failure comes back at the same step on each run.
        coded.push_back(static_cast<uint8_t>(i * 73 + (i % 5 == 0 ? 0xFF : 0x11)));
    }
    // Runs of 1 bits for the long codes of the deep trees.
    for (const size_t at : {10, 11, 20, 30, 31, 32}) {
        coded[at] = 0xFF;
    }
    // Ends the 16 ones of bytes 10 and 11 with a 0 bit. Byte 21 likewise gives three more ones
    // after byte 20 and then zeros, so the runs of ones differ in length.
    coded[12] = 0x7F;
    coded[21] = 0xE0;
    for (const auto& [hostile, codes] : every_hostile_table()) {
        SCOPED_TRACE(entry_codes_name(codes));
        const SymbolTable table(hostile.tree, codes);
        for (uint16_t len : {0, 1, 2, 7, 8, 9, 16, 17, 44, 45}) {
            // The walk and the reader start together and are compared after each symbol, including
            // the read state, so a reader that buffers bits must still report the position the
            // walk would have.
            SymbolReader fast(table, coded.data(), len);
            uint16_t read_pos = 0;
            uint8_t read_mask = 0x80;
            Bytes walked;
            // Has no bound of its own: each symbol takes at least one bit, so the walk reaches -1
            // at the end of the bytes. read_pos and read_mask then hold the final state, which the
            // runs below are checked against.
            for (int step = 0;; ++step) {
                const int16_t expected =
                    read_symbol(hostile.tree, coded.data(), len, read_pos, read_mask);
                ASSERT_EQ(fast.next(), expected)
                    << hostile.name << ", length " << len << ", step " << step;
                ASSERT_EQ(fast.read_pos(), read_pos) << hostile.name << ", step " << step;
                ASSERT_EQ(fast.read_mask(), read_mask) << hostile.name << ", step " << step;
                if (expected < 0) {
                    break;
                }
                walked.push_back(static_cast<uint8_t>(expected));
            }
            // The same symbols in runs: short ones, runs of growing length
            // 1, 2, 3, ... (GROWING), which end at every state the runs can
            // leave, and one to the end; with the instructions of any
            // processor and the fastest here.
            constexpr int32_t GROWING = 0;
            for (const auto& [run, instructions] : every_reader_and({GROWING, 1, 5, 6, 7, 1000})) {
                SCOPED_TRACE(reader_name(instructions));
                SymbolReader runs(table, coded.data(), len, instructions);
                // `done` does not pass the walked count, so a request of up to 1000 more symbols
                // fits. Growing runs stay far smaller: 45 bytes hold at most 360 symbols, which
                // runs of 1, 2, 3, ... use up before they reach 30.
                Bytes symbols(2 * walked.size() + 1000);
                size_t done = 0;
                // Starts at 1 and grows by 1 per call for GROWING, and keeps the size `run`
                // otherwise.
                for (int32_t size = run == GROWING ? 1 : run;; size += run == GROWING ? 1 : 0) {
                    const int32_t got = runs.next_symbols(symbols.data() + done, size);
                    done += static_cast<size_t>(got);
                    // Fewer symbols than asked for means that the coded bytes hold no further
                    // whole code.
                    if (got < size) {
                        break;
                    }
                }
                symbols.resize(done);
                EXPECT_EQ(symbols, walked)
                    << hostile.name << ", length " << len << ", runs of " << run;
                EXPECT_EQ(runs.read_pos(), read_pos) << hostile.name << ", runs of " << run;
                EXPECT_EQ(runs.read_mask(), read_mask) << hostile.name << ", runs of " << run;
            }
        }
    }
}

// A run of one glyph's symbols from the start of its coded bytes, which sit
// in a buffer of exactly their length, into a buffer of exactly `max`
// bytes: the sanitizer build sees any read or write past either.
// `count` bytes of no pattern, the same for the same seed.
Bytes bytes_of_no_pattern(size_t count, uint32_t seed) {
    Bytes bytes(count);
    uint32_t state = seed;
    for (uint8_t& byte : bytes) {
        // A linear congruential step, in which the uint32_t arithmetic wraps modulo 2^32. The top
        // byte is used because the low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Keeps together what one reader needs, so that the same glyph can be run in a pair and alone from
// equal starts. The table is not owned and must outlive the run.
struct GlyphRun {
    GlyphRun(const SymbolTable& table, const Bytes& bytes, size_t start, size_t length, int32_t max,
             ReaderInstructions instructions)
        : coded(bytes.begin() + static_cast<ptrdiff_t>(start),
                bytes.begin() + static_cast<ptrdiff_t>(start + length)),
          symbols(static_cast<size_t>(max)),
          reader(table, coded.data(), static_cast<uint16_t>(length), instructions), max(max) {}

    // `count` must be set from the reader's result first; until then it is 0 and this gives no
    // symbols. Bytes past it in the buffer are left out, as they are not part of the result.
    Bytes decoded() const { return Bytes(symbols.begin(), symbols.begin() + count); }

    // Must stay declared before `reader`: members are set up in the order of declaration, and the
    // reader is given the address of these bytes.
    Bytes coded;
    Bytes symbols;
    SymbolReader reader;
    int32_t max;
    int32_t count = 0;
};

TEST(SymbolReader, TwoGlyphsAtOnceGiveWhatEachGivesAlone) {
    // Bytes of no pattern, with runs of 1 bits for the long codes.
    Bytes bytes = bytes_of_no_pattern(700, 12345);
    // 24, 32 and 24 ones in a row, enough to follow the twenty ones of the longest code.
    for (const size_t at : {20, 21, 22, 130, 131, 132, 133, 405, 406, 407}) {
        bytes[at] = 0xFF;
    }
    // The bytes each glyph takes from the shared buffer and the most symbols it may write. Start
    // plus length must not pass the buffer's 700 bytes.
    struct Pair {
        const char* name;
        size_t first_start, first_len;
        int32_t first_max;
        size_t second_start, second_len;
        int32_t second_max;
    };
    // More than a glyph here can hold: 600 bytes give at most 4800 symbols, so such a run ends
    // with its bytes and not at its max.
    constexpr int32_t ALL = UINT16_MAX;
    const Pair pairs[] = {
        {"same lengths", 0, 300, ALL, 300, 300, ALL},
        {"first much shorter", 0, 40, ALL, 100, 600, ALL},
        {"second much shorter", 0, 600, ALL, 650, 50, ALL},
        {"first empty", 0, 0, ALL, 0, 400, ALL},
        {"second empty", 0, 400, ALL, 0, 0, ALL},
        {"both near the word refill's end", 3, 8, ALL, 17, 9, ALL},
        {"the same bytes twice", 120, 200, ALL, 120, 200, ALL},
        {"first stops at its max", 0, 500, 37, 0, 500, ALL},
        {"second stops at its max", 0, 500, ALL, 1, 500, 4},
        {"both stop at max 0", 0, 100, 0, 0, 100, 0},
        // Room for a group's symbols but hardly more, where the looks of a
        // group store whole entries.
        {"first stops at max 9", 0, 500, 9, 0, 500, ALL},
        {"second stops at max 8", 0, 500, ALL, 1, 500, 8},
        {"both stop at max 10", 0, 500, 10, 3, 500, 10},
        // About a group's room when every look gives three symbols.
        {"first stops at max 12", 0, 500, 12, 0, 500, ALL},
        {"second stops at max 13", 0, 500, ALL, 1, 500, 13},
        {"both stop at max 14", 0, 500, 14, 3, 500, 14},
    };
    for (const auto& [hostile, codes] : every_hostile_table()) {
        SCOPED_TRACE(entry_codes_name(codes));
        const SymbolTable table(hostile.tree, codes);
        for (const ReaderInstructions instructions :
             {ReaderInstructions::ANY_PROCESSOR, ReaderInstructions::FASTEST}) {
            for (const Pair& pair : pairs) {
                // Reading moves a reader on, so each pair gets four new runs: two to be read
                // together and two that give the expected results alone.
                GlyphRun first(table, bytes, pair.first_start, pair.first_len, pair.first_max,
                               instructions);
                GlyphRun second(table, bytes, pair.second_start, pair.second_len, pair.second_max,
                                instructions);
                GlyphRun first_alone(table, bytes, pair.first_start, pair.first_len, pair.first_max,
                                     instructions);
                GlyphRun second_alone(table, bytes, pair.second_start, pair.second_len,
                                      pair.second_max, instructions);
                first_alone.count =
                    first_alone.reader.next_symbols(first_alone.symbols.data(), first_alone.max);
                second_alone.count =
                    second_alone.reader.next_symbols(second_alone.symbols.data(), second_alone.max);
                const SymbolCounts counts =
                    next_symbols_of_two(first.reader, first.symbols.data(), first.max,
                                        second.reader, second.symbols.data(), second.max);
                first.count = counts.first;
                second.count = counts.second;
                // Both glyphs must match in count, symbols and read state, so one that ends early
                // must neither cut short nor disturb the other.
                for (const auto& [run, alone, which] : {std::tuple{&first, &first_alone, "first"},
                                                        {&second, &second_alone, "second"}}) {
                    const std::string where = std::string(hostile.name) + ", " + pair.name + ", " +
                                              which + ", " + reader_name(instructions);
                    EXPECT_EQ(run->count, alone->count) << where;
                    EXPECT_EQ(run->decoded(), alone->decoded()) << where;
                    EXPECT_EQ(run->reader.read_pos(), alone->reader.read_pos()) << where;
                    EXPECT_EQ(run->reader.read_mask(), alone->reader.read_mask()) << where;
                }
            }
        }
    }
}

TEST(SymbolReader, TwoGlyphsOfTwoTreesGiveWhatEachGivesAlone) {
    Bytes bytes = bytes_of_no_pattern(300, 777);
    const std::vector<HostileTree> trees = hostile_trees();
    for (const ReaderInstructions instructions :
         {ReaderInstructions::ANY_PROCESSOR, ReaderInstructions::FASTEST}) {
        // Puts each tree beside the next in the list, so the two readers work from different
        // tables and a lookup in the wrong one would show. The glyphs overlap in bytes 40 to 199,
        // where the same input must give each tree's own symbols.
        for (size_t k = 0; k + 1 < trees.size(); ++k) {
            const SymbolTable first_table(trees[k].tree);
            const SymbolTable second_table(trees[k + 1].tree);
            GlyphRun first(first_table, bytes, 0, 200, UINT16_MAX, instructions);
            GlyphRun second(second_table, bytes, 40, 260, UINT16_MAX, instructions);
            GlyphRun first_alone(first_table, bytes, 0, 200, UINT16_MAX, instructions);
            GlyphRun second_alone(second_table, bytes, 40, 260, UINT16_MAX, instructions);
            first_alone.count =
                first_alone.reader.next_symbols(first_alone.symbols.data(), first_alone.max);
            second_alone.count =
                second_alone.reader.next_symbols(second_alone.symbols.data(), second_alone.max);
            const SymbolCounts counts =
                next_symbols_of_two(first.reader, first.symbols.data(), first.max, second.reader,
                                    second.symbols.data(), second.max);
            const std::string where = std::string(trees[k].name) + " beside " + trees[k + 1].name +
                                      ", " + reader_name(instructions);
            EXPECT_EQ(counts.first, first_alone.count) << where;
            EXPECT_EQ(counts.second, second_alone.count) << where;
            first.count = counts.first;
            second.count = counts.second;
            EXPECT_EQ(first.decoded(), first_alone.decoded()) << where;
            EXPECT_EQ(second.decoded(), second_alone.decoded()) << where;
            EXPECT_EQ(first.reader.read_pos(), first_alone.reader.read_pos()) << where;
            EXPECT_EQ(second.reader.read_pos(), second_alone.reader.read_pos()) << where;
        }
    }
}

TEST(SymbolReader, ARunGoesOnWhereAShortRunStoppedNearTheEnd) {
    // A first run that stops at its max close to the end of the bytes, where
    // the reader counts in single bytes and may hold 64 bits, then a run to
    // the end.
    Bytes coded = bytes_of_no_pattern(24, 99);
    for (const HostileTree& hostile : hostile_trees()) {
        const SymbolTable table(hostile.tree);
        // Lengths from 8 to 24 move the end of the bytes against the places where a first run
        // stops.
        for (uint16_t len = 8; len <= coded.size(); ++len) {
            uint16_t read_pos = 0;
            uint8_t read_mask = 0x80;
            Bytes walked;
            // Symbol 0 lets the loop start and is not stored by itself. The walk's symbols and its
            // final read state are what the two runs must give together.
            for (int16_t symbol = 0; symbol >= 0;) {
                symbol = read_symbol(hostile.tree, coded.data(), len, read_pos, read_mask);
                if (symbol >= 0) {
                    walked.push_back(static_cast<uint8_t>(symbol));
                }
            }
            for (int32_t first_max = 1; first_max <= 40; ++first_max) {
                for (const ReaderInstructions instructions :
                     {ReaderInstructions::ANY_PROCESSOR, ReaderInstructions::FASTEST}) {
                    SymbolReader reader(table, coded.data(), len, instructions);
                    Bytes symbols(walked.size() + 1000);
                    const int32_t first = reader.next_symbols(symbols.data(), first_max);
                    // 24 bytes hold at most 192 symbols, so a max of 1000 takes this run to the
                    // end. Where the first run got there already, it has to add nothing and leave
                    // the state as it is.
                    const int32_t rest = reader.next_symbols(symbols.data() + first, 1000);
                    symbols.resize(static_cast<size_t>(first + rest));
                    const std::string where = std::string(hostile.name) + ", length " +
                                              std::to_string(len) + ", first run of " +
                                              std::to_string(first_max) + ", " +
                                              reader_name(instructions);
                    EXPECT_EQ(symbols, walked) << where;
                    EXPECT_EQ(reader.read_pos(), read_pos) << where;
                    EXPECT_EQ(reader.read_mask(), read_mask) << where;
                }
            }
        }
    }
}

TEST(SymbolReader, IncompleteLastCodeStaysAtItsStart) {
    const CodeTreeTable tree = test::tree_for({{5, "0"}, {6, "10"}, {255, "11"}});
    const SymbolTable table(tree);
    // Seven one-bit symbols, then the first bit of a two-bit code.
    const Bytes coded = {0x01};
    // The byte holds seven zeros and a 1, which could begin either "10" or "11".
    SymbolReader reader(table, coded.data(), 1);
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(reader.next(), 5);
    }
    EXPECT_EQ(reader.next(), -1);
    // Asking again must fail in the same way and leave the position on the bit where the
    // unfinished code begins.
    EXPECT_EQ(reader.next(), -1);
    EXPECT_EQ(reader.read_pos(), 0);
    EXPECT_EQ(reader.read_mask(), 0x01);
}

} // namespace
} // namespace quilmar
