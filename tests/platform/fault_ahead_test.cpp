// Faulting a block's pages in ahead: the pages up to the place reached and
// the room ahead of it become resident, and none beyond; what the block
// held stays as it was; the thread stops in the middle of a block, and
// starts again on another.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/fault_ahead.hpp"
#include "platform/large_blocks.hpp"

namespace quilmar {
namespace {

const size_t PAGE = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Which small pages of the block are resident, one flag each.
std::vector<bool> resident_pages(const MappedBlock& block) {
    std::vector<unsigned char> flags(block.size() / PAGE);
    EXPECT_EQ(mincore(block.data(), block.size(), flags.data()), 0);
    std::vector<bool> resident(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        resident[i] = (flags[i] & 1) != 0;
    }
    return resident;
}

// The thread gets there on its own time: waits until it has faulted
// `bytes` in, or long past any reasonable time.
void wait_until_faulted(const FaultAhead& ahead, size_t bytes) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ahead.faulted() < bytes && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(ahead.faulted(), bytes);
}

// Small pages, so that residency shows page by page.
constexpr size_t STEP_PAGES = 4;

TEST(FaultAhead, FaultsInTheRoomAheadOfThePlaceReachedAndNoFurther) {
    MappedBlock block;
    ASSERT_TRUE(block.allocate(64 * PAGE, MappedBlock::Pages::SMALL));
    FaultAhead ahead;
    ASSERT_TRUE(ahead.start(block.data(), block.size(), STEP_PAGES * PAGE, 8 * PAGE));
    const struct {
        size_t reached; // pages
        size_t faulted;
    } steps[] = {{0, 8}, {10, 20}, {5, 20}, {50, 60}, {64, 64}, {1000, 64}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reached);
        ahead.reached(step.reached * PAGE);
        wait_until_faulted(ahead, step.faulted * PAGE);
        // Nothing more comes of waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ahead.faulted(), step.faulted * PAGE);
        const std::vector<bool> resident = resident_pages(block);
        for (size_t page = 0; page < resident.size(); ++page) {
            EXPECT_EQ(resident[page], page < step.faulted) << page;
        }
    }
}

// The users write while the pages come in: nothing they wrote changes, and
// the pages they have not written stay zero.
TEST(FaultAhead, LeavesWhatTheBlockHoldsAsItWas) {
    MappedBlock block;
    ASSERT_TRUE(block.allocate(3 * HUGE_PAGE_BYTES, MappedBlock::Pages::HUGE));
    const size_t written = HUGE_PAGE_BYTES + 12345;
    for (size_t i = 0; i < written; ++i) {
        block.data()[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    FaultAhead ahead;
    ASSERT_TRUE(ahead.start(block.data(), block.size(), HUGE_PAGE_BYTES, HUGE_PAGE_BYTES));
    ahead.reached(block.size());
    wait_until_faulted(ahead, block.size());
    for (size_t i = 0; i < block.size(); ++i) {
        ASSERT_EQ(block.data()[i], i < written ? static_cast<uint8_t>(i * 7 + 1) : 0) << i;
    }
}

// Stopped at once, or told to stop soon and stopped later: either way no
// step begins after the word to stop.
TEST(FaultAhead, StopsInTheMiddleOfABlockAndStartsAgainOnAnother) {
    for (const bool soon : {false, true}) {
        SCOPED_TRACE(soon ? "stop_soon" : "stop");
        MappedBlock first;
        ASSERT_TRUE(first.allocate(32 * PAGE, MappedBlock::Pages::SMALL));
        FaultAhead ahead;
        ASSERT_TRUE(ahead.start(first.data(), first.size(), PAGE, 4 * PAGE));
        wait_until_faulted(ahead, 4 * PAGE);
        if (soon) {
            ahead.stop_soon();
        } else {
            ahead.stop();
        }
        ahead.reached(first.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ahead.faulted(), 4 * PAGE);
        ahead.stop();
        ahead.stop(); // once stopped, a stop is nothing
        first.release();

        MappedBlock second;
        ASSERT_TRUE(second.allocate(16 * PAGE, MappedBlock::Pages::SMALL));
        ASSERT_TRUE(ahead.start(second.data(), second.size(), PAGE, 2 * PAGE));
        ahead.reached(10 * PAGE);
        wait_until_faulted(ahead, 12 * PAGE);
    }
}

} // namespace
} // namespace quilmar
