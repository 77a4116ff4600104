#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "glyph/byte_sum.hpp"

namespace quilmar::test {
namespace {

// Lengths around the word and lane-emptying boundaries, all bytes at 0xFF
// (the most a lane can gather) and a mixed pattern.
TEST(ByteSum, MatchesTheSumOfEveryByte) {
    for (const uint8_t fill : {uint8_t{0xFF}, uint8_t{0}}) {
        for (const int32_t n : {0, 1, 7, 8, 9, 1023, 1024, 1025, 2048 + 13, 16384}) {
            std::vector<uint8_t> bytes(static_cast<size_t>(n), fill);
            for (size_t i = 0; fill == 0 && i < bytes.size(); ++i) {
                bytes[i] = static_cast<uint8_t>(i * 37 + 11);
            }
            const uint32_t expected = std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
            EXPECT_EQ(byte_sum(bytes.data(), n), expected) << "fill " << int{fill} << ", n " << n;
        }
    }
}

} // namespace
} // namespace quilmar::test
