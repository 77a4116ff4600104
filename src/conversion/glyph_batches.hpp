// The glyph loop of both passes. Glyphs are read in batches, turned by all
// the run's threads at once, and then taken in glyph order: the progress
// shows each character code, and a glyph that failed anywhere on its road
// ends the run right there with its own fatal report, exactly as if every
// glyph had been handled alone, one after the other. Nothing is written
// for a glyph before every glyph ahead of it has passed.
//
// A few batches are under way at once: while the threads turn the glyphs of
// the batches ahead, the oldest one is taken once it is done, then the next
// batch is read into its room. Those steps in glyph order are no thread's
// own: whichever thread finds one of them ready takes them, one thread at a
// time, so a thread the host stops outside them stops nothing. The calling
// thread is one more of the threads, and waits only for the pass's end. A
// pass that writes its batches has each one written as it is taken, by the
// thread that takes it; a failed write ends the run with the batch's
// glyphs taken, as it would alone.
//
// A thread does an item into room of its own (its coded bytes, its slots,
// its outputs) and then publishes it: the first thread to claim the item
// sets its slots, its outputs and its share of the pass's sums, once. A
// thread that finds no item left to take does over the oldest item of the
// batch the run waits on that another thread still holds, so a thread the
// host stops does not stop the run; whichever thread claims the item
// first publishes it, and the other's work is thrown away.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "conversion/glyph_turn.hpp"
#include "conversion/pass_progress.hpp"
#include "conversion/run_state.hpp"
#include "platform/worker_pool.hpp"

namespace quilmar {

// A batch holds up to BATCH_GLYPHS glyphs, and no more glyphs once their
// coded bytes reach BATCH_CODED_BYTES. Its glyphs' outputs lie packed one
// after the other in room for the longest outputs it could have, whose
// untouched pages take no memory: the batches under way then hold what
// their glyphs fill, less than 20 MiB however long the glyphs.
inline constexpr int32_t BATCH_GLYPHS = 512;
inline constexpr size_t BATCH_CODED_BYTES = 384 * 1024;
inline constexpr int BATCHES_UNDER_WAY = 8;
// The threads take a batch's glyphs an item at a time: a run of glyphs of
// at least ITEM_CODED_BYTES, or of ITEM_GLYPHS, whichever comes first, so
// that handing an item over costs little beside its work however short
// the glyphs. They decode an item's glyphs two side by side.
inline constexpr size_t ITEM_CODED_BYTES = 4096;
inline constexpr int32_t ITEM_GLYPHS = 64;
inline constexpr int32_t GLYPHS_DECODED_AT_ONCE = 2;
// Items of a batch at most: every item but a batch's last holds two
// glyphs or more.
inline constexpr int32_t BATCH_ITEMS = BATCH_GLYPHS / 2;
// Room for one glyph's output bytes, with the slack of the code writer.
inline constexpr size_t OUTPUT_SLOT_SIZE = GLYPH_BUFFER_SIZE + 8;
// Each thread codes an item's glyphs into room of its own, up to this
// much at a time, and then copies them to the batch's output in one piece.
// An item whose outputs outgrow the room is claimed once the room is full,
// and the thread that claimed it finishes it.
inline constexpr size_t ITEM_OUTPUT_ROOM = 64 * 1024;
// An item's coded bytes: below ITEM_CODED_BYTES before its last two glyphs.
inline constexpr size_t ITEM_CODED_ROOM = ITEM_CODED_BYTES + 2 * GLYPH_BUFFER_SIZE;

// The fields that the reading of a batch sets for every glyph come first,
// in one word: a slot takes 48 bytes.
struct GlyphSlot {
    int32_t glyph_index = 0;
    uint16_t coded_len = 0;
    // The work has been done for the glyph, whatever came of it.
    bool turned = false;
    // The glyph's read failed: failure holds its report.
    bool unreadable = false;
    uint8_t* coded = nullptr;
    // The work codes the glyph's output here, into OUTPUT_SLOT_SIZE bytes;
    // the batch then moves it into its packed output and points out there.
    uint8_t* out = nullptr;
    size_t out_len = 0;
    // The glyph's fatal report, raised when the loop reaches the glyph.
    std::exception_ptr failure;
    // What the work found for the pass's publish step: the checksums of
    // the glyph's records.
    uint32_t input_sum = 0;
    uint32_t output_sum = 0;
};

class GlyphBatches {
  public:
    // work(worker, room, slot) runs on any thread, with the slot's glyph
    // decoded into the room; it may end the run through fatal_error, which
    // then holds for that glyph. accept(slots, count), where given, runs for
    // each batch, in order, once the progress of its glyphs is shown and
    // none of them failed, on whichever thread takes the batch; one thread
    // at a time takes batches, so accept needs no lock of its own. The
    // progress is shown the same way. A report is raised on the calling
    // thread, once no other thread is at work.
    using Work = std::function<void(unsigned worker, GlyphRoom& room, GlyphSlot& slot)>;
    using Accept = std::function<void(const GlyphSlot* slots, int32_t count)>;
    // kept_work(worker, slot), where given, runs first, once the glyph's
    // coded bytes are read: it may do the slot's work from what the pass
    // already holds, and says whether it did; the glyph is then not decoded.
    using KeptWork = std::function<bool(unsigned worker, GlyphSlot& slot)>;
    // kept_run(worker, slots, count, out, room), where given, runs before
    // kept_work on a run of at most ITEM_GLYPHS slots that lie one after
    // the other: it may do the work of the first ones from what the pass
    // holds, coding their outputs one after the other from `out` within
    // `room` bytes and setting their out_len, and returns how many it did;
    // it stops at any glyph it cannot do so, which then goes to kept_work.
    // It must not throw.
    using KeptRun = std::function<int32_t(unsigned worker, GlyphSlot* slots, int32_t count,
                                          uint8_t* out, size_t room)>;
    // write_whole(slots, count), where given, runs once for each batch, in
    // order, with the batch's slots in glyph order, on whichever thread
    // takes the batch, once every glyph of the batch is accepted. It may
    // end the run through fatal_error, which then holds there.
    using WriteBatch = std::function<void(const GlyphSlot* slots, int32_t count)>;
    // publish(worker, slot), where given, runs for each glyph whose work
    // succeeded, once, on the thread that publishes the glyph's item, with
    // the glyph's output in that thread's room: it takes the output from
    // there, and the batch keeps none. It must not throw.
    using Publish = std::function<void(unsigned worker, const GlyphSlot& slot)>;

    // Threads for the run: one per usable processor, but none beyond the
    // first for a font too small to gain from them, and one batch under
    // way for a run of one thread. Threads and batches that find no memory
    // are left out; std::bad_alloc when not even one batch fits.
    explicit GlyphBatches(const RunState& state);

    unsigned threads() const { return pool_.threads(); }

    void run_pass(RunState& state, PassProgress& progress, const Work& work,
                  const Accept& accept = {}, const KeptWork& kept_work = {},
                  const WriteBatch& write_whole = {}, const Publish& publish = {},
                  const KeptRun& kept_run = {});

    // The hash of the glyphs that the last pass read and turned.
    uint64_t read_hash() const;

  private:
    struct Batch {
        // Room for `glyphs` glyphs, at most BATCH_GLYPHS.
        bool allocate(int32_t glyphs);
        std::unique_ptr<uint8_t[]> coded;
        // The glyphs' outputs, packed in the order their items are done.
        std::unique_ptr<uint8_t[]> out;
        std::atomic<size_t> out_used = 0;
        // As many slots as the batch can hold glyphs of the font; made by
        // allocate, so a font of few glyphs neither clears nor touches more.
        std::unique_ptr<GlyphSlot[]> slot_room;
        GlyphSlot* slots = nullptr;
        int32_t count = 0;
        // Item i holds the slots from item_starts[i] to item_starts[i + 1].
        int32_t items = 0;
        int32_t item_starts[BATCH_ITEMS + 1] = {};
        // The pool's number of the batch's first item.
        int32_t first_item = 0;
        bool read_failed = false;
        // Some slot of the batch may hold a failure: set by the reading, or
        // before the item that holds it is counted as published. A batch
        // without clears no slot's failure and looks for none.
        std::atomic<bool> holds_failures = false;
        // Where the batch's glyphs begin in the input. When every length is
        // sound the items read their own glyphs from there, on their own
        // threads; an item whose read ends short sets short_read and turns
        // nothing, and the thread that takes the batch reads it again glyph
        // by glyph, for the report of the glyph at fault, and turns it.
        uint32_t input_offset = 0;
        std::atomic<bool> read_by_items = false;
        std::atomic<bool> short_read = false;
        // Items not yet handled in this turn of the batch.
        std::atomic<int32_t> unfinished = 0;
        // Threads that may still copy an item out of this room, published
        // or not.
        std::atomic<int32_t> threads_inside = 0;
        // A batch read here is not yet accepted.
        std::atomic<bool> in_use = false;
    };

    // Where the pass's steps in glyph order stand. One thread at a time
    // takes them, the one that set `taken`; the counts are atomic so that
    // any thread may look whether a step is ready.
    struct InOrder {
        std::atomic<bool> taken = false;
        std::atomic<int32_t> batches_read = 0;
        std::atomic<int32_t> batches_accepted = 0;
        // No batch is read after one whose last read failed: the run ends
        // there.
        std::atomic<bool> all_read = false;
        // Every batch is accepted, or the pass failed with `failure`.
        std::atomic<bool> over = false;
        // Taken by the thread that takes the steps:
        int32_t next_first = 0;  // the next batch's first glyph
        int32_t items_ready = 0; // the pool's items so far
        std::exception_ptr failure;
    };
    enum class InOrderStep { NONE, READ, ACCEPT };

    // Where a thread codes the outputs of the item it turns.
    class ItemOutput;
    // Which thread publishes an item: the first to claim it.
    class ItemClaim;
    // What a thread holds of the item it does, until it is published.
    struct ItemRoom {
        uint8_t coded[ITEM_CODED_ROOM];
        GlyphSlot slots[ITEM_GLYPHS];
    };

    // Where a batch's items end.
    class ItemCuts;
    void read_batch(RunState& state, Batch& batch, int32_t first_glyph);
    static void cut_into_items(Batch& batch);
    // The bytes read.
    size_t read_glyph_by_glyph(RunState& state, Batch& batch);
    struct PassWork {
        const Work& work;
        const KeptWork& kept_work;
        const Publish& publish;
        const KeptRun& kept_run;
    };
    // What the steps in glyph order need besides.
    struct PassSteps {
        RunState& state;
        PassProgress& progress;
        const PassWork& pass;
        const Accept& accept;
        const WriteBatch& write_whole;
    };

    // Pool item number `number`, by its owner or by a thread that takes it
    // over; the batch's unfinished count goes down once it is published.
    // The thread then takes the steps in glyph order that are ready.
    void do_item(const PassSteps& steps, unsigned worker, int32_t number);
    // A thread with a claim counts itself out of the batch's room once it
    // has its copy of the item.
    static void leave_room_once_copied(Batch& batch, const ItemClaim* claim);
    // A thread with nothing to take does over the oldest item of the batch
    // the run waits on that no thread has published yet and the fewest
    // have taken over; false when there is none.
    bool take_over_item(const PassSteps& steps, unsigned worker);
    // Says whether this thread published the item; without a claim, as
    // when a thread turns a batch again alone, it always does.
    bool turn_item(const RunState& state, const PassWork& pass, unsigned worker, Batch& batch,
                   int32_t item, ItemClaim* claim);
    // With threads, the item's slots and coded bytes copied into the
    // thread's room, its coded bytes read there when the item reads them.
    enum class Copied { WHOLE, READ_SHORT };
    // turned_again: one thread turns the batch again, alone.
    Copied copy_item(Batch& batch, int32_t first, int32_t end, bool turned_again,
                     ItemRoom& mine) const;
    // False once the item is another thread's.
    bool turn_glyphs(const RunState& state, const PassWork& pass, unsigned worker,
                     ItemOutput& output, GlyphSlot* const* slots, int glyphs);
    // Takes the steps in glyph order while one is ready and no other
    // thread takes them; a step's report ends the pass.
    void take_in_order_steps(const PassSteps& steps, unsigned worker);
    InOrderStep next_in_order_step() const;
    void read_next_batch(const PassSteps& steps);
    // A room that no batch under way holds and no thread is inside; -1
    // when there is none.
    int32_t free_room() const;
    void accept_oldest_batch(const PassSteps& steps, unsigned worker);
    // Where the threads with nothing to take look for items to take over.
    void point_take_over_at_oldest();
    void turn_again_if_read_short(RunState& state, const PassWork& pass, unsigned worker,
                                  Batch& batch);
    void accept_batch(const RunState& state, PassProgress& progress, Batch& batch,
                      const Accept& accept);

    // Each thread's share of the pass's hash, on a cache line of its own.
    struct alignas(64) HashShare {
        uint64_t sum = 0;
    };

    std::unique_ptr<TurnBuffers[]> buffers_;
    std::unique_ptr<ItemRoom[]> item_rooms_; // one for each thread
    std::unique_ptr<HashShare[]> hash_shares_;
    // ITEM_OUTPUT_ROOM bytes for each thread.
    std::unique_ptr<uint8_t[]> item_output_rooms_;
    // Where the next batch starts in the input: each pass reads its glyphs
    // one after the other from the first glyph's offset.
    uint32_t read_position_ = 0;
    // The input's descriptor, taken before the threads start, for their
    // reads.
    int input_fd_ = -1;
    int batches_under_way_ = 1; // with threads, as many as find memory
    // Batch b of a pass lies in a room that was free when it was read,
    // batches_[room_of_batch_[b % BATCHES_UNDER_WAY]]. The
    // pool's items are the batches' items one after the other: item n lies
    // at place item_places_[n % ITEM_PLACES]. The batches under way hold
    // fewer items than that, so no place is taken again while its item
    // waits. A room is read again only once no thread is at work on an
    // item in it: a thread that lost its item to another may still copy it
    // (see do_item for why a thread that comes late never looks inside).
    // A place holds room * PLACE_ROOM_STEP + item. Beside each place: the
    // number of the item there while it is not yet published (-1 once it
    // is), and the number of the last item there that threads took over
    // times TAKERS_STEP plus how many did, at most TAKERS_OF_AN_ITEM.
    static constexpr int32_t ITEM_PLACES = BATCHES_UNDER_WAY * BATCH_ITEMS;
    static constexpr int32_t PLACE_ROOM_STEP = 1 << 16;
    static constexpr int32_t TAKERS_OF_AN_ITEM = 3;
    static constexpr int32_t TAKERS_STEP = 4;
    Batch batches_[BATCHES_UNDER_WAY];
    std::atomic<int32_t> item_places_[ITEM_PLACES] = {};
    std::atomic<int32_t> unpublished_[ITEM_PLACES] = {};
    std::atomic<int32_t> taken_over_[ITEM_PLACES] = {};
    // The pool's numbers of the items of the batch the run waits on.
    std::atomic<int32_t> oldest_first_item_ = 0;
    std::atomic<int32_t> oldest_items_ = 0;
    InOrder in_order_;
    // The room of batch n of the pass, at n % BATCHES_UNDER_WAY.
    std::atomic<int32_t> room_of_batch_[BATCHES_UNDER_WAY] = {};
    // Last, so that its threads are stopped before the buffers they use go.
    WorkerPool pool_;
};

} // namespace quilmar
