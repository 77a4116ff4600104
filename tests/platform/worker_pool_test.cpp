// The pool's promise to the glyph loop: every item made ready is run once,
// by one thread, whatever the lots it comes in and however long the caller
// takes between them (long enough for the threads to fall asleep), and a
// round closed early waits for the items already taken and runs no other;
// a thread that may not take items takes none, the caller included, and
// takes them again once it may.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

#include "platform/worker_pool.hpp"

namespace quilmar {
namespace {

constexpr int32_t ITEMS = 3000;
constexpr int32_t LOT = 128;

TEST(WorkerPool, EveryReadyItemRunsOnceInEachRound) {
    for (const unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        for (int round = 0; round < 3; ++round) {
            const std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[ITEMS]());
            std::atomic<int32_t> done = 0;
            std::atomic<bool> bad_worker = false;
            const WorkerPool::Task task = [&](unsigned worker, int32_t item) {
                if (worker >= pool.threads()) {
                    bad_worker = true;
                }
                runs[item].fetch_add(1);
                done.fetch_add(1);
            };
            pool.open(task);
            // Lots made ready while the earlier ones still run, now and then
            // a wait for all of them, and now and then a pause long enough
            // for idle threads to fall asleep.
            for (int32_t lot = 1; (lot - 1) * LOT < ITEMS; ++lot) {
                const int32_t count = std::min(lot * LOT, ITEMS);
                pool.ready_up_to(count);
                if (lot % 4 == 0) {
                    pool.help_until([&] { return done.load() == count; });
                }
                if (lot % 8 == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            pool.help_until([&] { return done.load() == ITEMS; });
            pool.close();
            EXPECT_FALSE(bad_worker);
            int32_t once = 0;
            for (int32_t item = 0; item < ITEMS; ++item) {
                once += runs[item].load() == 1 ? 1 : 0;
            }
            EXPECT_EQ(once, ITEMS);
        }
    }
}

TEST(WorkerPool, CloseWaitsForTakenItemsAndRunsNoOther) {
    WorkerPool pool(4);
    std::atomic<int32_t> started = 0;
    std::atomic<int32_t> finished = 0;
    const WorkerPool::Task task = [&](unsigned, int32_t) {
        started.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        finished.fetch_add(1);
    };
    pool.open(task);
    pool.ready_up_to(ITEMS);
    while (started.load() < 3) {
        std::this_thread::yield();
    }
    pool.close();
    const int32_t at_close = finished.load();
    EXPECT_EQ(started.load(), at_close);
    EXPECT_LT(at_close, ITEMS);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(started.load(), at_close);
}

// Every thread of a pool asleep, then a lot of slow items that the caller
// leaves to the threads: the one thread that the caller wakes wakes the
// others, so each of them takes part.
TEST(WorkerPool, SleepingThreadsAllWakeForALotThatTheCallerLeavesToThem) {
    constexpr unsigned THREADS = 4;
    constexpr int32_t SLOW_ITEMS = 200;
    WorkerPool pool(THREADS);
    ASSERT_EQ(pool.threads(), THREADS);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::atomic<int32_t> done = 0;
    std::atomic<int32_t> items_of[THREADS] = {};
    const WorkerPool::Task task = [&](unsigned worker, int32_t) {
        items_of[worker].fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done.fetch_add(1);
    };
    pool.open(task);
    pool.ready_up_to(SLOW_ITEMS);
    while (done.load() < SLOW_ITEMS) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pool.close();
    EXPECT_EQ(items_of[0].load(), 0);
    for (unsigned worker = 1; worker < THREADS; ++worker) {
        EXPECT_GT(items_of[worker].load(), 0) << "thread " << worker << " slept through the lot";
    }
}

// Every one of the pool's threads starts and takes items. Each thread's
// first item waits until every thread has begun one, so the lot ends in
// time only when all of them run, however busy the host.
TEST(WorkerPool, EveryThreadStartsAndTakesItems) {
    constexpr unsigned MOST_THREADS = 16;
    constexpr auto LONGEST_WAIT = std::chrono::seconds(10);
    for (const unsigned threads : {2u, 3u, 8u, MOST_THREADS}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        ASSERT_EQ(pool.threads(), threads);
        std::atomic<bool> begun_by[MOST_THREADS] = {};
        std::atomic<unsigned> begun = 0;
        const WorkerPool::Task task = [&](unsigned worker, int32_t) {
            if (worker == 0 || begun_by[worker].exchange(true)) {
                return;
            }
            begun.fetch_add(1);
            const auto give_up = std::chrono::steady_clock::now() + LONGEST_WAIT;
            while (begun.load() < threads - 1 && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        // The caller leaves the items to the pool's threads until they
        // have all begun, or long past any reasonable time.
        pool.open(task);
        pool.ready_up_to(LOT);
        const auto give_up = std::chrono::steady_clock::now() + LONGEST_WAIT;
        while (begun.load() < threads - 1 && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pool.close();
        EXPECT_EQ(begun.load(), threads - 1);
    }
}

// The caller asleep in help_until() is one of the threads: items that
// another thread makes ready while it sleeps wake it too. Each of the two
// items here waits for the other to begin, so the lot ends in time only
// when both threads, the caller and the pool's one, take one each.
TEST(WorkerPool, TheSleepingCallerWakesForItemsMadeReadyElsewhere) {
    constexpr int32_t LOT_OF_TWO = 2;
    constexpr auto LONGEST_WAIT = std::chrono::seconds(10);
    WorkerPool pool(2);
    ASSERT_EQ(pool.threads(), 2u);
    std::atomic<int32_t> begun = 0;
    std::atomic<int32_t> met = 0;
    std::atomic<int32_t> done = 0;
    std::atomic<int32_t> items_of[2] = {};
    const WorkerPool::Task task = [&](unsigned worker, int32_t) {
        items_of[worker].fetch_add(1);
        begun.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + LONGEST_WAIT;
        while (begun.load() < LOT_OF_TWO && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (begun.load() == LOT_OF_TWO) {
            met.fetch_add(1);
        }
        done.fetch_add(1);
    };
    pool.open(task);
    // Made ready once the caller has long found nothing to take and sleeps.
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pool.ready_up_to(LOT_OF_TWO);
    });
    pool.help_until([&] { return done.load() == LOT_OF_TWO; });
    maker.join();
    pool.close();
    EXPECT_EQ(met.load(), LOT_OF_TWO) << "one thread slept while the other waited for it";
    EXPECT_EQ(items_of[0].load(), 1);
    EXPECT_EQ(items_of[1].load(), 1);
}

// Threads held back take no item, the caller among them, in lots made
// ready elsewhere while every thread sleeps: a wake-up meant for items that reaches
// a thread held back is handed on, so the one thread allowed takes them
// all; once allowed again, a thread takes items again.
TEST(WorkerPool, ThreadsHeldBackTakeNoItemsAndTakeThemOnceAllowedAgain) {
    constexpr unsigned THREADS = 4;
    constexpr int32_t LOTS = 20;
    constexpr int32_t ITEMS_OF_A_LOT = 8;
    WorkerPool pool(THREADS);
    ASSERT_EQ(pool.threads(), THREADS);
    struct Case {
        const char* what;
        std::vector<unsigned> held_back;
    };
    const Case cases[] = {
        {"the caller held back", {0}},
        {"all but the caller", {1, 2, 3}},
        {"all but one pool thread", {0, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const unsigned worker : c.held_back) {
            pool.allow(worker, false);
        }
        std::atomic<int32_t> done = 0;
        std::atomic<int32_t> items_of[THREADS] = {};
        const WorkerPool::Task task = [&](unsigned worker, int32_t) {
            items_of[worker].fetch_add(1);
            done.fetch_add(1);
        };
        pool.open(task);
        // Each lot once every thread, the caller too, has fallen asleep.
        std::thread maker([&] {
            for (int32_t lot = 1; lot <= LOTS; ++lot) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                pool.ready_up_to(lot * ITEMS_OF_A_LOT);
            }
        });
        pool.help_until([&] { return done.load() == LOTS * ITEMS_OF_A_LOT; });
        maker.join();
        pool.close();
        for (const unsigned worker : c.held_back) {
            EXPECT_EQ(items_of[worker].load(), 0) << "thread " << worker;
            EXPECT_FALSE(pool.allowed(worker));
            pool.allow(worker, true);
        }
        // Back again: each held-back thread takes an item of a lot whose
        // items each wait, within a limit, until every thread has one.
        std::atomic<int32_t> begun = 0;
        std::atomic<int32_t> ended = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const WorkerPool::Task waiting = [&](unsigned worker, int32_t) {
            items_of[worker].fetch_add(1);
            begun.fetch_add(1);
            while (begun.load() < static_cast<int32_t>(THREADS) &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ended.fetch_add(1);
        };
        pool.open(waiting);
        pool.ready_up_to(THREADS);
        pool.help_until([&] { return ended.load() == static_cast<int32_t>(THREADS); });
        pool.close();
        for (const unsigned worker : c.held_back) {
            EXPECT_EQ(items_of[worker].load(), 1) << "thread " << worker << " stayed asleep";
        }
    }
}

// The woken caller waits for every thread still looking at what it waits
// for before it goes on; a looker the host stops there must not keep the
// caller busy. Here the first pool thread to find the round done stops
// inside that look, while the other one, its item held until then, wakes
// the caller: the caller sleeps until the stopped looker is through.
TEST(WorkerPool, TheWokenCallerSleepsWhileAStoppedThreadLooksAtItsEnd) {
    constexpr auto STOPPED = std::chrono::milliseconds(300);
    constexpr int64_t MOST_CALLER_CPU_NS = 100'000'000;
    WorkerPool pool(3);
    ASSERT_EQ(pool.threads(), 3u);
    pool.allow(0, false); // the caller takes no item, so it sleeps
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> finished = false;
    std::atomic<bool> stopped_looker = false;
    std::atomic<bool> stop_taken = false;
    std::atomic<int32_t> started = 0;
    const WorkerPool::Task task = [&](unsigned, int32_t) {
        if (started.fetch_add(1) == 0) {
            finished.store(true);
            return;
        }
        while (!stopped_looker.load() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const auto done = [&] {
        if (!finished.load()) {
            return false;
        }
        if (std::this_thread::get_id() != caller && !stop_taken.exchange(true)) {
            stopped_looker.store(true);
            std::this_thread::sleep_for(STOPPED);
        }
        return started.load() == 2;
    };
    pool.open(task);
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pool.ready_up_to(2);
    });
    timespec before{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    pool.help_until(done);
    timespec after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    maker.join();
    pool.close();
    pool.allow(0, true);
    ASSERT_TRUE(stopped_looker.load()) << "no thread stopped inside its look";
    const int64_t cpu_ns =
        (after.tv_sec - before.tv_sec) * 1'000'000'000 + (after.tv_nsec - before.tv_nsec);
    EXPECT_LT(cpu_ns, MOST_CALLER_CPU_NS) << "the caller kept a processor busy while it waited";
}

// One thread at least always takes items: the last one allowed is not
// held back, and the round ends.
TEST(WorkerPool, TheLastThreadAllowedStaysAllowed) {
    WorkerPool pool(3);
    ASSERT_EQ(pool.threads(), 3u);
    for (unsigned worker = 0; worker < 3; ++worker) {
        pool.allow(worker, false);
    }
    EXPECT_FALSE(pool.allowed(0));
    EXPECT_FALSE(pool.allowed(1));
    EXPECT_TRUE(pool.allowed(2));
    std::atomic<int32_t> done = 0;
    const WorkerPool::Task task = [&](unsigned, int32_t) { done.fetch_add(1); };
    pool.open(task);
    pool.ready_up_to(ITEMS);
    pool.help_until([&] { return done.load() == ITEMS; });
    pool.close();
    EXPECT_EQ(done.load(), ITEMS);
}

} // namespace
} // namespace quilmar
