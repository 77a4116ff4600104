// The glyph loop of both passes. Glyphs are read in batches, turned by all
// the run's threads at once, and then taken in glyph order: the progress
// shows each character code, and a glyph that failed anywhere on its road
// ends the run right there with its own fatal report, exactly as if every
// glyph had been handled alone, one after the other. Nothing is written
// for a glyph before every glyph ahead of it has passed.
//
// A few batches are under way at once: while the threads turn the glyphs of
// the batches ahead, the calling thread takes the oldest one when it is
// done, then reads the next batch into its room. The threads go from one
// batch to the next glyph by glyph and never wait for a batch to end. A
// pass that writes its batches has them written, in order, by a thread of
// their own as soon as each is turned, while the calling thread takes the
// batches behind; a failed write still ends the run where it would end
// with the batch written once its glyphs are taken.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "conversion/glyph_turn.hpp"
#include "conversion/pass_progress.hpp"
#include "conversion/run_state.hpp"
#include "platform/worker_pool.hpp"

namespace quilmar {

// A batch holds up to BATCH_GLYPHS glyphs, and no more glyphs once their
// coded bytes reach BATCH_CODED_BYTES: with their output (about as long,
// each in a slot of its own whose untouched pages take no memory, so that
// a short glyph's output takes a page) the batches under way hold less
// than 20 MiB however long the glyphs.
inline constexpr int32_t BATCH_GLYPHS = 512;
// The threads take glyphs two at a time, and decode the two side by side.
inline constexpr int32_t GLYPHS_PER_ITEM = 2;
inline constexpr int32_t BATCH_ITEMS = BATCH_GLYPHS / GLYPHS_PER_ITEM;
inline constexpr size_t BATCH_CODED_BYTES = 384 * 1024;
inline constexpr int BATCHES_UNDER_WAY = 8;
// Room for one glyph's output bytes, with the slack of the code writer.
inline constexpr size_t OUTPUT_SLOT_SIZE = GLYPH_BUFFER_SIZE + 8;

struct GlyphSlot {
    int32_t glyph_index = 0;
    uint16_t coded_len = 0;
    uint8_t* coded = nullptr;
    uint8_t* out = nullptr; // OUTPUT_SLOT_SIZE bytes
    size_t out_len = 0;
    // The glyph's fatal report, raised when the loop reaches the glyph.
    std::exception_ptr failure;
    // The work has been done for the glyph, whatever came of it.
    bool turned = false;
};

class GlyphBatches {
  public:
    // work(worker, room, slot) runs on any thread, with the slot's glyph
    // decoded into the room; it may end the run through fatal_error, which
    // then holds for that glyph. accept(slot) runs on the calling thread,
    // in glyph order, once the glyph's progress is shown.
    using Work = std::function<void(unsigned worker, GlyphRoom& room, GlyphSlot& slot)>;
    using Accept = std::function<void(GlyphSlot& slot)>;
    // kept_work(worker, slot), where given, runs first, once the glyph's
    // coded bytes are read: it may do the slot's work from what the pass
    // already holds, and says whether it did; the glyph is then not decoded.
    using KeptWork = std::function<bool(unsigned worker, GlyphSlot& slot)>;
    // write_whole(slots, count), where given, runs once for each batch, in
    // order, with the batch's slots in glyph order. With threads and long
    // glyphs it runs on a thread of its own once the batch is turned, while earlier batches
    // may still be taken, and also for a batch that holds a failed glyph
    // (what it wrote then never counts: the run ends at that glyph); alone,
    // on the calling thread once every glyph of the batch is accepted. It
    // may end the run through fatal_error, which then holds once every
    // glyph of the batch is accepted.
    using WriteBatch = std::function<void(const GlyphSlot* slots, int32_t count)>;

    // Threads for the run: one per usable processor, but none beyond the
    // first for a font too small to gain from them, and one batch under
    // way for a run of one thread. Threads and batches that find no memory
    // are left out; std::bad_alloc when not even one batch fits.
    explicit GlyphBatches(const RunState& state);

    unsigned threads() const { return pool_.threads(); }

    void run_pass(RunState& state, PassProgress& progress, const Work& work, const Accept& accept,
                  const KeptWork& kept_work = {}, const WriteBatch& write_whole = {});

    // The hash of the glyphs that the last pass read and turned.
    uint64_t read_hash() const;

  private:
    struct Batch {
        // Room for `glyphs` glyphs, at most BATCH_GLYPHS.
        bool allocate(int32_t glyphs);
        std::unique_ptr<uint8_t[]> coded;
        std::unique_ptr<uint8_t[]> out;
        GlyphSlot slots[BATCH_GLYPHS];
        int32_t count = 0;
        bool read_failed = false;
        // Where the batch's glyphs begin in the input. When every length is
        // sound the items read their own glyphs from there, on their own
        // threads; an item whose read ends short sets short_read and turns
        // nothing, and the calling thread reads the batch again glyph by
        // glyph, for the report of the glyph at fault, and turns it.
        uint32_t input_offset = 0;
        bool read_by_items = false;
        std::atomic<bool> short_read = false;
        // Items not yet handled in this turn of the batch, the empty ones
        // behind count included.
        std::atomic<int32_t> unfinished = 0;
        // The batch's write failed with this report.
        std::exception_ptr write_failure;
    };

    // The thread that writes the batches of a pass in order. Batch n is
    // written once it is read, every item of it is done and, where its
    // items read short, the calling thread has turned it again.
    struct BatchWriter {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable changed;
        // Guarded by mutex:
        int32_t batches_read = 0;
        int32_t batches_written = 0;
        int32_t batches_turned_again = 0; // the number of the last one, plus 1
        bool stopping = false;
    };

    void read_batch(RunState& state, Batch& batch, int32_t first_glyph);
    // The bytes read.
    size_t read_glyph_by_glyph(RunState& state, Batch& batch);
    struct PassWork {
        const Work& work;
        const KeptWork& kept_work;
    };

    void turn_item(const RunState& state, const PassWork& pass, unsigned worker, Batch& batch,
                   int32_t first);
    void turn_on_caller_if_read_short(RunState& state, const PassWork& pass, Batch& batch);
    void accept_batch(const RunState& state, PassProgress& progress, Batch& batch,
                      const Accept& accept);
    // False when no thread can start: the batches are then written by the
    // calling thread.
    bool start_writer(const WriteBatch& write_whole);
    void write_loop(const WriteBatch& write_whole);
    bool ready_to_write(int32_t batch_number);
    void writer_changed(const std::function<void(BatchWriter&)>& change);
    // Waits until batch number batch_number is written; raises its failure.
    void wait_until_written(int32_t batch_number);
    void stop_writer();

    // Each thread's share of the pass's hash, on a cache line of its own.
    struct alignas(64) HashShare {
        uint64_t sum = 0;
    };

    std::unique_ptr<TurnBuffers[]> buffers_;
    std::unique_ptr<HashShare[]> hash_shares_;
    // Where the next batch starts in the input: each pass reads its glyphs
    // one after the other from the first glyph's offset.
    uint32_t read_position_ = 0;
    // The input's descriptor, taken before the threads start, for their
    // reads.
    int input_fd_ = -1;
    int batches_under_way_ = 1; // with threads, as many as find memory
    // Batch b of a pass lies in batches_[b % batches_under_way_]; its slot
    // s is in the pool's item b * BATCH_ITEMS + s / GLYPHS_PER_ITEM.
    Batch batches_[BATCHES_UNDER_WAY];
    BatchWriter writer_;
    // Last, so that its threads are stopped before the buffers they use go.
    WorkerPool pool_;
};

} // namespace quilmar
