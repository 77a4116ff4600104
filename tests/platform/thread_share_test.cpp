// Which threads take work after a window: a thread that waited for a
// processor most of the time it was awake is put to sleep, never the last
// one; a thread asleep for most of the window is not; and the threads put
// to sleep come back once the others run, later each time a return fails.
#include <gtest/gtest.h>

#include <vector>

#include "platform/thread_share.hpp"

namespace quilmar {
namespace {

constexpr int64_t WINDOW = 1000 * 1000;

std::vector<bool> allowed_of(const std::vector<ThreadWindow>& threads) {
    std::vector<bool> allowed;
    for (const ThreadWindow& thread : threads) {
        allowed.push_back(thread.allowed);
    }
    return allowed;
}

// A thread that ran all the time it was awake, for the whole window.
constexpr ThreadWindow RAN{WINDOW, WINDOW, true};

TEST(ThreadShare, OneWindowPutsToSleepTheThreadsThatWaitedForAProcessor) {
    struct Case {
        const char* what;
        std::vector<ThreadWindow> threads;
        std::vector<bool> allowed;
    };
    const Case cases[] = {
        {"every thread ran", {RAN, RAN, RAN}, {true, true, true}},
        {"one ran a hundredth of its time",
         {RAN, {WINDOW / 100, WINDOW, true}, RAN},
         {true, false, true}},
        {"just below an eighth", {RAN, {WINDOW / 8 - 1, WINDOW, true}}, {true, false}},
        {"an eighth", {RAN, {WINDOW / 8, WINDOW, true}}, {true, true}},
        {"a third, sharing a processor with two others",
         {RAN, {WINDOW / 3, WINDOW, true}},
         {true, true}},
        {"awake less than a quarter of the window, running none of it",
         {RAN, {0, WINDOW / 4 - 1, true}},
         {true, true}},
        {"awake a quarter of the window, running none of it",
         {RAN, {0, WINDOW / 4, true}},
         {true, false}},
        {"asleep all the window", {RAN, {0, 0, true}}, {true, true}},
        {"every one waited: the one that ran most stays",
         {{WINDOW / 50, WINDOW, true}, {WINDOW / 10, WINDOW, true}, {WINDOW / 20, WINDOW, true}},
         {false, true, false}},
        {"the one left waited: it stays",
         {{WINDOW / 50, WINDOW, true}, {0, 0, false}},
         {true, false}},
        {"one asleep already stays asleep while another waits",
         {RAN, {0, 0, false}, {WINDOW / 100, WINDOW, true}},
         {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ThreadWindow> threads = c.threads;
        ThreadShare share;
        share.after(WINDOW, threads.data(), static_cast<unsigned>(threads.size()));
        EXPECT_EQ(allowed_of(threads), c.allowed);
    }
}

// Fifteen threads of which one runs: it stays alone while it is the only
// one that gets a processor, and the others come back, twice as many at
// a time, once it and those back run; a return into threads that wait
// again is tried next only after twice as many windows as the last.
TEST(ThreadShare, ThreadsComeBackTwiceAsManyAtATimeLaterAfterEachFailedReturn) {
    constexpr unsigned THREADS = 15;
    ThreadShare share;
    std::vector<ThreadWindow> threads(THREADS, ThreadWindow{WINDOW / 100, WINDOW, true});
    threads[3] = RAN;
    const auto count_allowed = [&] {
        unsigned allowed = 0;
        for (const ThreadWindow& thread : threads) {
            allowed += thread.allowed ? 1 : 0;
        }
        return allowed;
    };
    // Every window: those allowed ran, or waited (all but `runs_alone`,
    // where given); those asleep slept.
    const auto window = [&](bool ran, int runs_alone = -1) {
        for (size_t i = 0; i < THREADS; ++i) {
            ThreadWindow& thread = threads[i];
            const bool runs = ran || static_cast<int>(i) == runs_alone;
            thread.cpu_ns = thread.allowed ? (runs ? WINDOW : WINDOW / 100) : 0;
            thread.awake_ns = thread.allowed ? WINDOW : 0;
        }
        share.after(WINDOW, threads.data(), THREADS);
        return count_allowed();
    };
    share.after(WINDOW, threads.data(), THREADS);
    EXPECT_EQ(count_allowed(), 1u);
    EXPECT_TRUE(threads[3].allowed);
    // One window's wait, then one more thread; it waits: back to one, and
    // two windows' wait before the next try.
    EXPECT_EQ(window(true), 1u);
    EXPECT_EQ(window(true), 2u);
    EXPECT_EQ(window(false, 3), 1u);
    EXPECT_TRUE(threads[3].allowed);
    EXPECT_EQ(window(true), 1u);
    EXPECT_EQ(window(true), 1u);
    // This return holds: every window from now on doubles the threads.
    EXPECT_EQ(window(true), 2u);
    EXPECT_EQ(window(true), 4u);
    EXPECT_EQ(window(true), 8u);
    EXPECT_EQ(window(true), THREADS);
    EXPECT_EQ(window(true), THREADS);
    // Every thread waits: one stays; a window's wait after a return that held.
    EXPECT_EQ(window(false), 1u);
    EXPECT_EQ(window(true), 1u);
    EXPECT_EQ(window(true), 2u);
}

} // namespace
} // namespace quilmar
