// A mapped block holds at least what was asked for, all zero and writable
// to its end; in huge pages it begins on a huge page's boundary and ends on
// one, so that a thread's piece of it shares no huge page with another.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/large_blocks.hpp"

namespace quilmar {
namespace {

TEST(MappedBlock, HoldsZeroedRoomInTheSizeOfItsPages) {
    const struct {
        size_t bytes;
        MappedBlock::Pages pages;
        size_t step;
    } cases[] = {{1, MappedBlock::Pages::SMALL, 4096},
                 {3 * 4096 + 5, MappedBlock::Pages::SMALL, 4096},
                 {1, MappedBlock::Pages::HUGE, HUGE_PAGE_BYTES},
                 {2 * HUGE_PAGE_BYTES + 1, MappedBlock::Pages::HUGE, HUGE_PAGE_BYTES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        MappedBlock block;
        ASSERT_TRUE(block.allocate(c.bytes, c.pages));
        EXPECT_GE(block.size(), c.bytes);
        EXPECT_EQ(block.size() % c.step, 0u);
        EXPECT_LT(block.size() - c.bytes, c.step);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % c.step, 0u);
        for (const size_t at : {size_t{0}, block.size() / 2, block.size() - 1}) {
            EXPECT_EQ(block.data()[at], 0) << at;
        }
        std::memset(block.data(), 0xA5, block.size());
        EXPECT_EQ(block.data()[block.size() - 1], 0xA5);
    }
}

TEST(MappedBlock, AnotherAllocationReplacesTheBlockAndReleaseEmptiesIt) {
    MappedBlock block;
    ASSERT_TRUE(block.allocate(HUGE_PAGE_BYTES, MappedBlock::Pages::HUGE));
    block.data()[0] = 1;
    ASSERT_TRUE(block.allocate(100, MappedBlock::Pages::SMALL));
    EXPECT_EQ(block.data()[0], 0);
    EXPECT_EQ(block.size(), 4096u);
    block.release();
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.size(), 0u);
    EXPECT_TRUE(block.allocate(0, MappedBlock::Pages::HUGE));
    EXPECT_EQ(block.data(), nullptr);
}

} // namespace
} // namespace quilmar
