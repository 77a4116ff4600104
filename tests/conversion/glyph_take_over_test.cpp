// A thread that the host stops while it holds an item must not stop the
// run: another thread does the item over and publishes it, once. Here a
// pool thread that takes a chosen glyph stops inside its work until the
// run has shown that glyph's progress, which it can only do once another
// thread has done the glyph; the run then ends with every glyph's result
// published exactly once, or with the chosen glyph's own report; or it
// stops until the run has shown its last glyph, which it can only do when
// the stopped thread keeps no batch's room from being read again. The
// calling thread, stopped inside the first glyph it takes, waits instead
// until the pass has gone as far as it goes: the other threads take every
// step in glyph order without it (the progress, accepting and writing the
// batches, reading the next, a batch read again after a short read), and
// the report is raised on the calling thread once it is back, at the glyph
// where a run alone raises it: a glyph that fails, a failed write, the end
// of the file inside a glyph.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/glyph_batches.hpp"
#include "conversion/glyph_reading.hpp"
#include "conversion/startup.hpp"
#include "format/fatal_messages.hpp"
#include "support/font_frame.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {
namespace {

// 4000 glyphs of 1.4 KB: threads for the run, and fifteen batches, twice
// as many as are under way at once; the stopped glyph lies in the first
// batch, which the pool's threads take while the caller reads.
constexpr int GLYPHS = 4000;
constexpr int LINES = 450;
// A move, the lines and the end, each command followed by its points.
constexpr int32_t SYMBOLS = 3 + 3 * LINES + 1;
constexpr int32_t STOPPED_GLYPH = 101;
// Long enough for any loaded machine, short enough for a run without
// taking over to fail within a few seconds' wait.
constexpr auto LONGEST_STOP = std::chrono::seconds(10);

// The stopped thread waits here until the progress reaches its glyph.
class Stop {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        stopped_ = true;
        released_in_time_ = changed_.wait_for(lock, LONGEST_STOP, [&] { return released_; });
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    bool stopped() {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }
    bool released_in_time() {
        const std::lock_guard lock(mutex_);
        return released_in_time_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool released_ = false;
    bool released_in_time_ = false;
};

// The pool's threads hold back until the calling thread has begun a glyph
// of its own, so that the caller takes an early item of the first batch,
// the one the run waits on.
class CallerFirst {
  public:
    void caller_began() {
        {
            const std::lock_guard lock(mutex_);
            began_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, LONGEST_STOP, [&] { return began_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool began_ = false;
};

// Releases the stop once the progress has shown the glyph at release_at
// (of the glyphs counted from the first character code).
class ProgressUntil : public PassProgress {
  public:
    ProgressUntil(Stop& stop, int16_t first_char, const std::atomic<int32_t>& release_at)
        : stop_(stop), first_char_(first_char), release_at_(release_at) {}
    void begin_pass(const char*) override {}
    void at_glyphs(int32_t first_char_code, int32_t count) override {
        last_shown = first_char_code + count - 1 - first_char_;
        if (last_shown >= release_at_.load()) {
            stop_.release();
        }
    }
    void end_pass() override {}
    int32_t last_shown = -1; // of the glyphs

  private:
    Stop& stop_;
    const int16_t first_char_;
    const std::atomic<int32_t>& release_at_;
};

// What the work makes of a glyph: its number and its decoded symbols'
// count, so that a glyph's result shows which glyph it was decoded from.
std::vector<uint8_t> result_of(int32_t glyph_index, int32_t symbol_count) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &glyph_index, 4);
    std::memcpy(bytes.data() + 4, &symbol_count, 4);
    return bytes;
}

// Where the glyphs' results end up: in the batch's slots, handed to accept
// in glyph order; taken by the publish step on whichever thread publishes
// their item; or in the batch's slots handed to the batch's writer, which
// runs on a thread of its own for glyphs this long.
enum class Results { IN_SLOTS, PUBLISHED, WRITTEN };
// Where the run ends: at its last glyph; at the stopped glyph, which fails;
// at the batch of FAULTY_GLYPH, whose write fails; at FAULTY_GLYPH, inside
// which the file ends.
enum class Fault { NONE, STOPPED_GLYPH_FAILS, WRITE_FAILS, FILE_ENDS };
// A pool thread stopped until its glyph is shown, or until the last glyph
// is; the caller, until the pass has gone as far as it goes.
enum class Stopped { POOL_THREAD, POOL_THREAD_TO_THE_END, CALLER };
constexpr int32_t FAULTY_GLYPH = 1500;
constexpr const char* WRITE_REPORT = "the write failed";

struct TakeOverCase {
    const char* what;
    Results results;
    Fault fault;
    Stopped stopped = Stopped::POOL_THREAD;
};

// One run of the glyph loop in which the first pool thread to take the
// stopped glyph stops there, or the caller in its first glyph.
struct StoppedRun {
    bool stopped = false; // the thread meant to stop took the glyph
    bool released_in_time = false;
    int32_t stopped_glyph = STOPPED_GLYPH;
    std::string report;
    int32_t last_shown = -1;       // the progress's last glyph
    int32_t failed_batch_end = -1; // the last glyph of the batch whose write failed
    std::vector<std::vector<uint8_t>> results = std::vector<std::vector<uint8_t>>(GLYPHS);
    std::vector<int> times_published = std::vector<int>(GLYPHS, 0);
};

StoppedRun run_with_a_stop(const std::string& font, const TakeOverCase& c) {
    StoppedRun run;
    RunState state;
    EXPECT_TRUE(read_font_frame(state, font));
    GlyphBatches batches(state);
    EXPECT_GT(batches.threads(), 1u);
    Stop stop;
    CallerFirst caller_first;
    const bool caller_stops = c.stopped == Stopped::CALLER;
    const bool stopped_glyph_fails = c.fault == Fault::STOPPED_GLYPH_FAILS;
    std::atomic<bool> stopping_taken = false;
    std::atomic<int32_t> stopped_glyph = caller_stops ? -1 : STOPPED_GLYPH;
    // Released once the progress has shown the stopped glyph, or the glyph
    // where the pass ends, or once the write has failed.
    std::atomic<int32_t> release_at = STOPPED_GLYPH;
    if (c.stopped == Stopped::POOL_THREAD_TO_THE_END) {
        release_at.store(GLYPHS - 1);
    }
    if (caller_stops) {
        release_at.store(c.fault == Fault::FILE_ENDS ? FAULTY_GLYPH
                         : c.fault == Fault::NONE    ? GLYPHS - 1
                                                     : GLYPHS);
    }
    ProgressUntil progress(stop, state.header.first_char, release_at);
    thread_local bool held_back = false;
    const auto stop_here = [&](unsigned worker, int32_t glyph) {
        if (caller_stops && worker == 0 && !stopping_taken.exchange(true)) {
            stopped_glyph.store(glyph);
            if (stopped_glyph_fails) {
                release_at.store(glyph);
            }
            caller_first.caller_began();
            return true;
        }
        return !caller_stops && glyph == STOPPED_GLYPH && worker != 0 &&
               !stopping_taken.exchange(true);
    };
    const GlyphBatches::Work work = [&](unsigned worker, GlyphRoom& room, GlyphSlot& slot) {
        if (caller_stops && worker != 0 && !held_back) {
            held_back = true;
            caller_first.wait();
        }
        if (stop_here(worker, slot.glyph_index)) {
            stop.wait();
        }
        const bool is_stopped_glyph = slot.glyph_index == stopped_glyph.load();
        if (stopped_glyph_fails && is_stopped_glyph) {
            throw std::runtime_error("glyph " + std::to_string(slot.glyph_index));
        }
        const std::vector<uint8_t> bytes = result_of(slot.glyph_index, room.symbol_count);
        std::memcpy(slot.out, bytes.data(), bytes.size());
        slot.out_len = bytes.size();
    };
    const auto take_results = [&](const GlyphSlot* slots, int32_t count) {
        for (int32_t i = 0; i < count && !slots[i].failure; ++i) {
            run.results[static_cast<size_t>(slots[i].glyph_index)].assign(
                slots[i].out, slots[i].out + slots[i].out_len);
        }
    };
    const GlyphBatches::WriteBatch write = [&](const GlyphSlot* slots, int32_t count) {
        const int32_t end = slots[count - 1].glyph_index;
        if (c.fault == Fault::WRITE_FAILS && slots[0].glyph_index <= FAULTY_GLYPH &&
            FAULTY_GLYPH <= end) {
            run.failed_batch_end = end;
            stop.release();
            throw std::runtime_error(WRITE_REPORT);
        }
        take_results(slots, count);
    };
    const GlyphBatches::Accept accept = [&](const GlyphSlot* slots, int32_t count) {
        if (c.results == Results::IN_SLOTS) {
            take_results(slots, count);
        }
    };
    // Threads publish different items at once, so each keeps to its own
    // glyphs' entries.
    const GlyphBatches::Publish publish = [&](unsigned, const GlyphSlot& slot) {
        const auto glyph = static_cast<size_t>(slot.glyph_index);
        ++run.times_published[glyph];
        run.results[glyph].assign(slot.out, slot.out + slot.out_len);
    };
    seek_first_glyph(state);
    try {
        batches.run_pass(state, progress, work, accept, {},
                         c.results == Results::WRITTEN ? write : GlyphBatches::WriteBatch{},
                         c.results == Results::PUBLISHED ? publish : GlyphBatches::Publish{});
    } catch (const std::exception& e) {
        run.report = e.what();
    }
    run.stopped = stop.stopped();
    run.released_in_time = stop.released_in_time();
    run.stopped_glyph = stopped_glyph.load();
    run.last_shown = progress.last_shown;
    return run;
}

TEST(GlyphTakeOver, AnItemWhoseThreadStopsIsDoneByAnotherOnce) {
    if (usable_processors() < 2) {
        GTEST_SKIP() << "one processor: the run has no thread to take over";
    }
    TempDir dir;
    const toolkit::Bytes font = zigzag_font(GLYPHS, LINES);
    write_file(dir.file("in.font"), font);
    // The file ends 100 bytes into the faulty glyph; the items that read
    // that batch read short, and the batch is read again glyph by glyph.
    toolkit::Bytes cut = font;
    cut.resize(toolkit::FontView(font).offsets[static_cast<size_t>(FAULTY_GLYPH)] + 100);
    write_file(dir.file("cut.font"), cut);
    const TakeOverCase cases[] = {
        {"results in the slots", Results::IN_SLOTS, Fault::NONE},
        {"results published", Results::PUBLISHED, Fault::NONE},
        {"the stopped glyph fails, results in the slots", Results::IN_SLOTS,
         Fault::STOPPED_GLYPH_FAILS},
        {"the stopped glyph fails, results published", Results::PUBLISHED,
         Fault::STOPPED_GLYPH_FAILS},
        {"results written", Results::WRITTEN, Fault::NONE},
        {"the stopped thread stays to the end, results published", Results::PUBLISHED, Fault::NONE,
         Stopped::POOL_THREAD_TO_THE_END},
        {"the stopped thread stays to the end, results written", Results::WRITTEN, Fault::NONE,
         Stopped::POOL_THREAD_TO_THE_END},
        {"the stopped glyph fails, results written", Results::WRITTEN, Fault::STOPPED_GLYPH_FAILS},
        {"the caller stops, results published", Results::PUBLISHED, Fault::NONE, Stopped::CALLER},
        {"the caller stops, results written", Results::WRITTEN, Fault::NONE, Stopped::CALLER},
        {"the caller stops in a glyph that fails", Results::IN_SLOTS, Fault::STOPPED_GLYPH_FAILS,
         Stopped::CALLER},
        {"the caller stops, a batch's write fails", Results::WRITTEN, Fault::WRITE_FAILS,
         Stopped::CALLER},
        {"the caller stops, the file ends inside a glyph", Results::PUBLISHED, Fault::FILE_ENDS,
         Stopped::CALLER},
    };
    for (const TakeOverCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = dir.file(c.fault == Fault::FILE_ENDS ? "cut.font" : "in.font");
        // Now and then the calling thread takes the glyph's item itself
        // before a pool thread wakes: the run is made again until a pool
        // thread is the one stopped.
        StoppedRun run;
        for (int attempt = 0; attempt < 50 && !run.stopped; ++attempt) {
            run = run_with_a_stop(input, c);
        }
        ASSERT_TRUE(run.stopped) << "the thread meant to stop did not take the stopped glyph";
        EXPECT_TRUE(run.released_in_time) << "the run did not go on without the stopped thread";
        switch (c.fault) {
        case Fault::NONE:
            break;
        case Fault::STOPPED_GLYPH_FAILS:
            EXPECT_EQ(run.report, "glyph " + std::to_string(run.stopped_glyph));
            EXPECT_EQ(run.last_shown, run.stopped_glyph);
            continue;
        case Fault::WRITE_FAILS:
            EXPECT_EQ(run.report, WRITE_REPORT);
            EXPECT_GE(run.failed_batch_end, FAULTY_GLYPH);
            EXPECT_EQ(run.last_shown, run.failed_batch_end);
            continue;
        case Fault::FILE_ENDS:
            EXPECT_EQ(run.report, msg::UNEXPECTED_END_OF_INPUT);
            EXPECT_EQ(run.last_shown, FAULTY_GLYPH);
            continue;
        }
        EXPECT_EQ(run.report, "");
        EXPECT_EQ(run.last_shown, GLYPHS - 1);
        for (int32_t glyph = 0; glyph < GLYPHS; ++glyph) {
            const auto at = static_cast<size_t>(glyph);
            if (c.results == Results::PUBLISHED) {
                EXPECT_EQ(run.times_published[at], 1) << "glyph " << glyph;
            }
            ASSERT_EQ(run.results[at].size(), 8u) << "glyph " << glyph;
            int32_t index = 0;
            int32_t symbols = 0;
            std::memcpy(&index, run.results[at].data(), 4);
            std::memcpy(&symbols, run.results[at].data() + 4, 4);
            EXPECT_EQ(index, glyph);
            EXPECT_EQ(symbols, SYMBOLS) << "glyph " << glyph;
        }
    }
}

} // namespace
} // namespace quilmar::test
