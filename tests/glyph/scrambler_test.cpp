/*
 * Checks the byte scrambler: how its state moves through the two key tables, what it writes, and
 * that scrambling and unscrambling undo each other. The expected bytes come from the test
 * support's held_form, which does not use the scrambler. The one-byte functions are checked first
 * against that model; the functions for whole runs and for sums are then compared with the
 * one-byte ones, in both their results and the state they leave.
 */
#include "glyph/scrambler.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <numeric>
#include <vector>

#include "support/glyph_test_support.hpp"

namespace quilmar {
namespace {

// The table indices expected once byte_offset bytes of the glyph have gone through the scrambler.
struct StatePosition {
    int32_t glyph_index;
    int32_t byte_offset;
    int index_a;
    int index_b;
};

// Starts at the glyph's first byte and steps by scrambling zeros. The byte's value does not
// matter, as the indices depend on the glyph index and the number of bytes alone.
ScrambleState state_after(int32_t glyph_index, int32_t bytes) {
    ScrambleState state;
    scramble_start(state, glyph_index);
    for (int32_t k = 0; k < bytes; ++k) {
        scramble_byte(state, 0);
    }
    return state;
}

TEST(Scrambler, StateRunsDownThroughTableAAndUpThroughTableB) {
    // For byte k, index_a is (glyph_index - k) mod 17 and index_b is (glyph_index + k) mod 19.
    // Glyph 0 at byte 19 gives -19 mod 17 = 15 and 19 mod 19 = 0. Since 17 * 19 = 323, glyph 323
    // starts like glyph 0, and glyph 5 is back at 5, 5 after 323 bytes.
    const std::array<StatePosition, 11> positions = {{
        {0, 0, 0, 0},
        {0, 1, 16, 1},
        {0, 2, 15, 2},
        {0, 17, 0, 17},
        {0, 18, 16, 18},
        {0, 19, 15, 0},
        {40, 0, 6, 2},
        {17, 0, 0, 17},
        {19, 0, 2, 0},
        {323, 0, 0, 0},
        {5, 323, 5, 5},
    }};
    for (const StatePosition& p : positions) {
        const ScrambleState state = state_after(p.glyph_index, p.byte_offset);
        EXPECT_EQ(state.index_a(), p.index_a)
            << "glyph " << p.glyph_index << " byte " << p.byte_offset;
        EXPECT_EQ(state.index_b(), p.index_b)
            << "glyph " << p.glyph_index << " byte " << p.byte_offset;
    }
}

TEST(Scrambler, UnscrambleStepsTheStateLikeScramble) {
    ScrambleState scrambling;
    ScrambleState unscrambling;
    scramble_start(scrambling, 100);
    scramble_start(unscrambling, 100);
    // 400 steps go past the full cycle of 323, so both tables wrap and the pair of indices comes
    // round again.
    for (int k = 0; k < 400; ++k) {
        scramble_byte(scrambling, 0);
        unscramble_byte(unscrambling, 0);
        ASSERT_EQ(scrambling.index_a(), unscrambling.index_a());
        ASSERT_EQ(scrambling.index_b(), unscrambling.index_b());
    }
}

// The key tables are fixed for good, so the held bytes of every state are
// pinned against the transform rule applied to the expected tables.
TEST(Scrambler, HeldBytesFollowTheKeyTablesInEveryState) {
    // 17 and 19 have no common factor, so the glyph indices 0 to 322 start at each pair of table
    // indices once. One byte per start is therefore enough to reach every state.
    for (int32_t glyph_index = 0; glyph_index < 17 * 19; ++glyph_index) {
        for (int plain = 0; plain < 256; ++plain) {
            ScrambleState state;
            scramble_start(state, glyph_index);
            const test::Bytes expected =
                test::held_form({static_cast<uint8_t>(plain)}, glyph_index);
            ASSERT_EQ(scramble_byte(state, static_cast<uint8_t>(plain)), expected[0])
                << "glyph " << glyph_index << " plain " << plain;
        }
    }
}

TEST(Scrambler, EachDirectionUndoesTheOtherForAllBytesInEveryState) {
    for (int32_t glyph_index = 0; glyph_index < 17 * 19; ++glyph_index) {
        std::bitset<256> held_seen;
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<uint8_t>(value);
            ScrambleState forward;
            ScrambleState back;
            scramble_start(forward, glyph_index);
            scramble_start(back, glyph_index);
            const uint8_t held = scramble_byte(forward, byte);
            held_seen.set(held);
            ASSERT_EQ(unscramble_byte(back, held), byte) << "glyph " << glyph_index;

            // The calls above have stepped both states on by one byte, so they are started again
            // before the opposite order is tried.
            scramble_start(forward, glyph_index);
            scramble_start(back, glyph_index);
            ASSERT_EQ(scramble_byte(forward, unscramble_byte(back, byte)), byte)
                << "glyph " << glyph_index;
        }
        EXPECT_TRUE(held_seen.all()) << "glyph " << glyph_index << " maps two bytes to one";
    }
}

// Whole runs of bytes, across the wraps of the key cycle, match the byte
// at a time forms and leave the state where they do.
TEST(Scrambler, RunsOfBytesMatchByteAtATime) {
    // 700 bytes cover the 323-byte cycle twice and part of a third time.
    std::vector<uint8_t> plain(700);
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<uint8_t>(i * 29 + 3);
    }
    // 16 and 18 start at the last place of table A and of table B, 322 at the last of both, and
    // 1000 lies beyond one cycle: 1000 - 3 * 323 = 31.
    for (const int32_t glyph_index : {0, 16, 18, 322, 1000}) {
        ScrambleState one;
        ScrambleState run;
        scramble_start(one, glyph_index);
        scramble_start(run, glyph_index);
        std::vector<uint8_t> expected;
        for (const uint8_t byte : plain) {
            expected.push_back(scramble_byte(one, byte));
        }
        std::vector<uint8_t> held(plain.size());
        scramble_bytes(run, plain.data(), held.data(), static_cast<int32_t>(held.size()));
        EXPECT_EQ(held, expected) << "glyph " << glyph_index;
        EXPECT_EQ(run.index_a(), one.index_a());
        EXPECT_EQ(run.index_b(), one.index_b());

        scramble_start(run, glyph_index);
        // Source and destination are the same buffer here, so the run must also work in place.
        unscramble_bytes(run, held.data(), held.data(), static_cast<int32_t>(held.size()));
        EXPECT_EQ(held, plain) << "glyph " << glyph_index;
    }
}

// The sums of two runs' held forms match those of their bytes held one at
// a time, for runs short of a step, with a partial last step, across the
// wraps of the key cycle, from every place of the cycle and up to the
// longest glyph; the state ends where the bytes one at a time leave it.
TEST(Scrambler, HeldSumsMatchByteAtATime) {
    std::vector<uint8_t> first(UINT16_MAX);
    std::vector<uint8_t> second(first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint8_t>(i * 29 + 3);
        // The remainder is taken before the subtraction, so the values lie between 5 and 255. They
        // repeat after 251 bytes and those of `first` after 256, which keeps the two runs from
        // moving in step.
        second[i] = static_cast<uint8_t>(255 - i * 7 % 251);
    }
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 50; ++n) {
        lengths.push_back(n);
    }
    for (const int32_t n : {323, 330, 2047, 2048, 2049, 2063, 2064, 2065, 4100, 4200, UINT16_MAX}) {
        lengths.push_back(n);
    }
    struct Runs {
        std::vector<int32_t> glyph_indices;
        std::vector<int32_t> lengths;
    };
    std::vector<int32_t> every_place(scramble_detail::CYCLE_LENGTH);
    std::iota(every_place.begin(), every_place.end(), 0);
    // A few glyph indices take the full list of lengths, and each place of the cycle takes a short
    // list, in place of the full product of both.
    const std::vector<Runs> runs = {
        {{0, 5, 16, 18, 322, 1000}, lengths},
        {every_place, {16, 17, 31, 48, 339, 700}},
    };
    for (const auto& [glyph_indices, run_lengths] : runs) {
        for (const int32_t glyph_index : glyph_indices) {
            for (const int32_t n : run_lengths) {
                ScrambleState one;
                scramble_start(one, glyph_index);
                // Both runs belong to the same glyph index, so `other` copies the started state
                // and steps beside `one`; a single shared state would advance twice per position.
                ScrambleState other = one;
                uint32_t first_sum = 0;
                uint32_t second_sum = 0;
                for (int32_t i = 0; i < n; ++i) {
                    first_sum += scramble_byte(one, first[static_cast<size_t>(i)]);
                    second_sum += scramble_byte(other, second[static_cast<size_t>(i)]);
                }
                ScrambleState run;
                scramble_start(run, glyph_index);
                // One state serves both runs and moves on by n bytes, not 2n, which the index
                // checks below confirm. The largest sum, 65535 * 255 = 16711425, fits in 32 bits.
                const HeldSums sums = held_byte_sums(run, first.data(), second.data(), n);
                EXPECT_EQ(sums.first, first_sum) << "glyph " << glyph_index << " length " << n;
                EXPECT_EQ(sums.second, second_sum) << "glyph " << glyph_index << " length " << n;
                EXPECT_EQ(run.index_a(), one.index_a())
                    << "glyph " << glyph_index << " length " << n;
                EXPECT_EQ(run.index_b(), one.index_b())
                    << "glyph " << glyph_index << " length " << n;
            }
        }
    }
}

} // namespace
} // namespace quilmar
