#include "conversion/glyph_batches.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "conversion/glyph_reading.hpp"
#include "conversion/stream_hash.hpp"
#include "platform/spare_memory.hpp"

namespace quilmar {
namespace {

// Below this much coded glyph data a thread costs more than it saves.
constexpr uint64_t CODED_BYTES_PER_THREAD = 256 * 1024;

// A damaged offset table must not start threads for a font of a few bytes:
// the coded bytes are counted no further than the file holds them.
unsigned threads_for(const RunState& state) {
    const uint64_t wanted =
        std::max<uint64_t>(1, coded_glyph_bytes(state) / CODED_BYTES_PER_THREAD);
    return static_cast<unsigned>(std::min<uint64_t>(wanted, usable_processors()));
}

// The room for the outputs of a batch of `glyphs` glyphs: each at most
// GLYPH_BUFFER_SIZE bytes, and the slack of the code writer beyond the last.
size_t batch_output_bytes(size_t glyphs) {
    return glyphs * GLYPH_BUFFER_SIZE + (OUTPUT_SLOT_SIZE - GLYPH_BUFFER_SIZE);
}

// Runs work for the slot, which it has done when it says so or raises a
// report: the report is the slot's, raised in its turn. Says whether the
// work was done.
template <typename Work> bool settle(GlyphSlot& slot, const Work& work) {
    bool done = true;
    try {
        done = work();
    } catch (...) {
        slot.failure = std::current_exception();
    }
    slot.turned = done;
    return done;
}

// The term of the pass's hash for the glyphs from first to last, which lie
// one after the other: their lengths come from the offset table, which
// both passes share, so one term over their coded bytes as one run, from
// the first glyph's index, catches a change of any of them.
uint64_t run_hash_term(const GlyphSlot& first, const GlyphSlot& last) {
    const auto run_len = static_cast<int32_t>(last.coded + last.coded_len - first.coded);
    return stream_hash_term(first.glyph_index, first.coded, run_len);
}

} // namespace

// An item is published by the first thread to claim it, in one atomic
// step: its owner, or a thread that took it over. A thread whose item was
// published by another, or whose place now holds another item, claims
// nothing.
class GlyphBatches::ItemClaim {
  public:
    ItemClaim(std::atomic<int32_t>& unpublished, int32_t number)
        : unpublished_(unpublished), number_(number) {}

    bool open() const { return unpublished_.load() == number_; }
    bool claim() {
        int32_t expected = number_;
        return unpublished_.compare_exchange_strong(expected, -1);
    }

  private:
    std::atomic<int32_t>& unpublished_;
    const int32_t number_;
};

// A thread's room for the outputs of the item it turns. Each glyph is coded
// into the room behind the one before; once the room might not take the
// longest output of one more glyph, and at the item's end, the item is
// claimed (the first time) and what the room holds is published: it goes
// into the batch's output in one copy (a thread alone codes it there in
// the first place), at a place taken with one atomic step, and the batch's
// slots point there (or the pass's publish step takes
// it), together with the share of the pass's hash of the glyphs so far. A
// batch's outputs thus fill its pages one after the other, whichever
// threads coded them, and a glyph whose output is short does not take a
// page of its own.
class GlyphBatches::ItemOutput {
  public:
    struct Target {
        Batch& batch;
        GlyphSlot* batch_slots;     // the item's first slot in the batch
        const GlyphSlot* own_slots; // its copy in the thread's room
        ItemClaim* claim;           // none: the item is this thread's
    };

    // A thread alone, whose outputs stay in the batch, codes them straight
    // into the batch's output, where the copy would go: the batch's glyphs
    // before the item filled at most GLYPH_BUFFER_SIZE bytes each, so the
    // room for each glyph's output, slack included, lies inside it.
    ItemOutput(uint8_t* room, const Target& target, const PassWork& pass, unsigned worker,
               uint64_t& hash_share)
        : in_place_(!pass.publish && target.own_slots == target.batch_slots),
          room_(in_place_ ? target.batch.out.get() + target.batch.out_used.load() : room),
          target_(target), publish_(pass.publish ? &pass.publish : nullptr), worker_(worker),
          hash_share_(hash_share) {}
    ItemOutput(const ItemOutput&) = delete;
    ItemOutput& operator=(const ItemOutput&) = delete;

    // Room for the outputs of `glyphs` more glyphs, published first when
    // the room might not take them; false once the item is another
    // thread's.
    bool make_room(int glyphs) {
        const auto most = static_cast<size_t>(glyphs) * OUTPUT_SLOT_SIZE;
        return (ITEM_OUTPUT_ROOM - used_ >= most && held_count_ + glyphs <= ITEM_GLYPHS) ||
               publish_held();
    }
    // Points the slot where its output is to be coded, within the room
    // made for it.
    void hold(GlyphSlot& slot) {
        slot.out = room_ + used_;
        slot.out_len = 0;
        held_[held_count_++] = &slot;
    }
    // make_room for one glyph, then hold.
    bool take(GlyphSlot& slot) {
        if (!make_room(1)) {
            return false;
        }
        hold(slot);
        return true;
    }
    // The work for the slot held last is over: its output is coded, or,
    // when `failed`, it has none.
    void coded(GlyphSlot& slot, bool failed) {
        if (failed) {
            slot.out_len = 0;
            failed_ = true;
        }
        used_ += slot.out_len;
    }
    // The same once settle has run the work: when it was not done the slot
    // is given back.
    void done(GlyphSlot& slot) {
        if (!slot.turned) {
            --held_count_;
            return;
        }
        coded(slot, static_cast<bool>(slot.failure));
    }
    // Holds the first of the `count` slots that kept_run codes one after
    // the other from where the next output goes, within the room left: as
    // many as it says it did, which are then turned.
    int32_t hold_run(GlyphSlot* slots, int32_t count, const KeptRun& kept_run) {
        count = std::min(count, ITEM_GLYPHS - held_count_);
        size_t room = ITEM_OUTPUT_ROOM - used_;
        if (in_place_) {
            const Batch& batch = target_.batch;
            const uint8_t* const out_end =
                batch.out.get() + batch_output_bytes(static_cast<size_t>(batch.count));
            room = std::min(room, static_cast<size_t>(out_end - (room_ + used_)));
        }
        const int32_t done = kept_run(worker_, slots, count, room_ + used_, room);
        for (int32_t k = 0; k < done; ++k) {
            slots[k].out = room_ + used_;
            slots[k].turned = true;
            used_ += slots[k].out_len;
            held_[held_count_++] = &slots[k];
        }
        return done;
    }
    void hashed(uint64_t term) { hash_ += term; }

    // False when the item is another thread's. Every glyph's output is at
    // most GLYPH_BUFFER_SIZE bytes and each glyph is published once a pass,
    // so the batch's output holds them all.
    bool publish_held() {
        if (!claimed_) {
            if (target_.claim != nullptr && !target_.claim->claim()) {
                return false;
            }
            claimed_ = true;
        }
        if (failed_) {
            target_.batch.holds_failures.store(true);
        }
        if (in_place_) {
            // The slots point where their outputs are already.
            target_.batch.out_used.fetch_add(used_);
            room_ += used_;
        } else {
            uint8_t* to = nullptr;
            if (publish_ == nullptr && used_ > 0) {
                Batch& batch = target_.batch;
                to = batch.out.get() + batch.out_used.fetch_add(used_);
                std::memcpy(to, room_, used_);
            }
            publish_each(to);
        }
        hash_share_ += hash_;
        hash_ = 0;
        used_ = 0;
        held_count_ = 0;
        return true;
    }

  private:
    void publish_each(uint8_t* to) {
        for (int i = 0; i < held_count_; ++i) {
            GlyphSlot& own = *held_[i];
            GlyphSlot& slot = target_.batch_slots[&own - target_.own_slots];
            if (publish_ != nullptr && !own.failure) {
                (*publish_)(worker_, own);
            }
            slot.out = to != nullptr ? to + (own.out - room_) : nullptr;
            slot.out_len = publish_ != nullptr ? 0 : own.out_len;
            // A thread alone works on the batch's slots themselves.
            if (&slot != &own) {
                slot.failure = std::move(own.failure);
                slot.turned = true;
            }
        }
    }

    const bool in_place_;
    uint8_t* room_;
    const Target target_;
    const Publish* const publish_;
    const unsigned worker_;
    uint64_t& hash_share_;
    bool claimed_ = false;
    bool failed_ = false; // a glyph held failed
    uint64_t hash_ = 0;
    size_t used_ = 0;
    // Only the first held_count_ are set: an item's outputs are not
    // cleared first.
    GlyphSlot* held_[ITEM_GLYPHS];
    int held_count_ = 0;
};

// The one batch that every run needs comes first. The threads and the
// batches that keep them busy only take the memory beyond what the rest of
// the run needs; without it the run goes on with fewer of them, down to
// the caller alone with one batch.
GlyphBatches::GlyphBatches(const RunState& state) {
    const int32_t glyphs = state.header.glyph_count();
    if (!batches_[0].allocate(glyphs)) {
        throw std::bad_alloc();
    }
    const SpareMemory spare;
    const unsigned wanted = spare.held() ? threads_for(state) : 1;
    buffers_.reset(new (std::nothrow) TurnBuffers[wanted]);
    hash_shares_.reset(new (std::nothrow) HashShare[wanted]);
    // Left uninitialised, so that a thread's room takes the memory it uses.
    item_output_rooms_.reset(new (std::nothrow) uint8_t[wanted * ITEM_OUTPUT_ROOM]);
    item_rooms_.reset(new (std::nothrow) ItemRoom[wanted]);
    if (!buffers_ || !hash_shares_ || !item_output_rooms_ || !item_rooms_) {
        buffers_.reset(new TurnBuffers[1]);
        hash_shares_.reset(new HashShare[1]);
        item_output_rooms_.reset(new uint8_t[ITEM_OUTPUT_ROOM]);
        item_rooms_.reset(new ItemRoom[1]);
    } else {
        pool_.start(wanted);
    }
    // A font of few glyphs gets batches of its own size.
    while (pool_.threads() > 1 && batches_under_way_ < BATCHES_UNDER_WAY &&
           batches_[batches_under_way_].allocate(glyphs)) {
        ++batches_under_way_;
    }
}

// False when the memory cannot be had.
bool GlyphBatches::Batch::allocate(int32_t glyphs) {
    const auto slots_used = static_cast<size_t>(std::clamp(glyphs, 0, BATCH_GLYPHS));
    // The last glyph may begin just below the limit.
    coded.reset(new (std::nothrow) uint8_t[std::min(slots_used * GLYPH_BUFFER_SIZE,
                                                    BATCH_CODED_BYTES + GLYPH_BUFFER_SIZE)]);
    out.reset(new (std::nothrow) uint8_t[batch_output_bytes(slots_used)]);
    // One slot at least, which the first glyph's place is read from.
    slot_room.reset(new (std::nothrow) GlyphSlot[std::max<size_t>(slots_used, 1)]);
    slots = slot_room.get();
    if (!coded || !out || !slots) {
        coded.reset();
        out.reset();
        slot_room.reset();
        slots = nullptr;
        return false;
    }
    return true;
}

// Where the items of a batch end, as its glyphs' lengths come one after
// the other: an item ends once it holds an even number of glyphs,
// ITEM_CODED_BYTES of them or ITEM_GLYPHS; the batch's last item may hold
// one glyph.
class GlyphBatches::ItemCuts {
  public:
    explicit ItemCuts(Batch& batch) : batch_(batch) {}

    // Glyph `index` of the batch, of `coded_len` bytes, comes next.
    void add(int32_t index, size_t coded_len) {
        bytes_ += coded_len;
        const int32_t glyphs = index + 1 - start_;
        if (glyphs % 2 == 0 && (bytes_ >= ITEM_CODED_BYTES || glyphs == ITEM_GLYPHS)) {
            batch_.item_starts[items_++] = start_;
            start_ = index + 1;
            bytes_ = 0;
        }
    }
    // The batch's glyphs are all added.
    void finish() {
        if (start_ < batch_.count) {
            batch_.item_starts[items_++] = start_;
        }
        batch_.item_starts[items_] = batch_.count;
        batch_.items = items_;
    }

  private:
    Batch& batch_;
    int32_t items_ = 0;
    int32_t start_ = 0;
    size_t bytes_ = 0;
};

// The glyphs of one batch, in order and packed one after the other, cut
// into items in the same walk over the offsets. While every length is one
// that a glyph may have, the batch is read whole; when a length is not,
// the batch ends with that glyph, and when the length is not or the read
// ends short, the batch is read again glyph by glyph from its start, so
// that the glyph at fault gets its own report, exactly where the reading
// of single glyphs would give it.
void GlyphBatches::read_batch(RunState& state, Batch& batch, int32_t first_glyph) {
    const int32_t glyphs = std::min(BATCH_GLYPHS, state.header.glyph_count() - first_glyph);
    // Of a pass before.
    if (batch.holds_failures.load()) {
        for (int32_t i = 0; i < batch.count; ++i) {
            batch.slots[i].failure = nullptr;
        }
        batch.holds_failures.store(false);
    }
    batch.read_failed = false;
    uint8_t* const coded = batch.coded.get();
    ItemCuts cuts(batch);
    int32_t count = 0;
    size_t packed = 0;
    bool lengths_sound = true;
    GlyphSlot* const slots = batch.slots;
    while (count < glyphs && packed < BATCH_CODED_BYTES) {
        const int32_t glyph_index = first_glyph + count;
        const int16_t length = coded_length(state.offsets, glyph_index);
        GlyphSlot& slot = slots[count];
        slot.glyph_index = glyph_index;
        slot.turned = false;
        slot.unreadable = false;
        slot.out_len = 0;
        if (length < 0 || length > static_cast<int32_t>(GLYPH_BUFFER_SIZE)) {
            lengths_sound = false;
            ++count;
            break;
        }
        slot.coded = coded + packed;
        slot.coded_len = static_cast<uint16_t>(length);
        packed += slot.coded_len;
        cuts.add(count++, slot.coded_len);
    }
    batch.count = count;
    batch.input_offset = read_position_;
    batch.short_read.store(false);
    batch.out_used.store(0);
    // With threads to share the copying, each item reads its own glyphs;
    // alone, the calling thread reads the batch in one go.
    batch.read_by_items = lengths_sound && pool_.threads() > 1;
    if (!batch.read_by_items &&
        !(lengths_sound && InputFile::read_some_at(input_fd_, batch.coded.get(), packed,
                                                   read_position_) == packed)) {
        state.input.seek(read_position_);
        packed = read_glyph_by_glyph(state, batch);
        cut_into_items(batch);
    } else {
        cuts.finish();
    }
    read_position_ += static_cast<uint32_t>(packed);
}

void GlyphBatches::cut_into_items(Batch& batch) {
    ItemCuts cuts(batch);
    for (int32_t i = 0; i < batch.count; ++i) {
        cuts.add(i, batch.slots[i].coded_len);
    }
    cuts.finish();
}

// A glyph whose read fails keeps its report and is the batch's last; the
// loop raises it in its turn.
size_t GlyphBatches::read_glyph_by_glyph(RunState& state, Batch& batch) {
    size_t packed = 0;
    for (int32_t i = 0; i < batch.count; ++i) {
        GlyphSlot& slot = batch.slots[i];
        slot.coded = batch.coded.get() + packed;
        slot.coded_len = 0;
        try {
            slot.coded_len = read_coded_glyph(state, slot.glyph_index, slot.coded);
        } catch (...) {
            slot.failure = std::current_exception();
            batch.holds_failures.store(true);
            slot.unreadable = true;
            batch.count = i + 1;
            batch.read_failed = true;
            return packed;
        }
        packed += slot.coded_len;
    }
    return packed;
}

// The glyphs of the item: copied into the thread's room, or read there
// when the item reads them; then each handed to the kept work, and the
// rest decoded two side by side and handed to the work, their outputs
// coded into the thread's room; then hashed in one run and published,
// unless another thread has published the item first.
bool GlyphBatches::turn_item(const RunState& state, const PassWork& pass, unsigned worker,
                             Batch& batch, int32_t item, ItemClaim* claim) {
    const int32_t first = batch.item_starts[item];
    const int32_t end = batch.item_starts[item + 1];
    // A thread alone works on the batch's own slots and coded bytes: no
    // other thread looks at them.
    const bool alone = pool_.threads() == 1;
    GlyphSlot* const slots = alone ? batch.slots + first : item_rooms_[worker].slots;
    const Copied copied =
        alone ? Copied::WHOLE : copy_item(batch, first, end, claim == nullptr, item_rooms_[worker]);
    leave_room_once_copied(batch, claim);
    if (claim != nullptr && !claim->open()) {
        return false;
    }
    if (copied == Copied::READ_SHORT) {
        // None of the item is turned: the batch is turned again when it
        // is taken.
        if (claim != nullptr && !claim->claim()) {
            return false;
        }
        batch.short_read.store(true);
        return true;
    }
    ItemOutput output(item_output_rooms_.get() + worker * ITEM_OUTPUT_ROOM,
                      {batch, batch.slots + first, slots, claim}, pass, worker,
                      hash_shares_[worker].sum);
    // Unless the batch may hold failures, every slot of an item taken from
    // the pool is still to be turned: only the reading fails slots before
    // the items are handed out, and only a batch turned again alone, with
    // no claim, has slots turned already. Such an item that the pass does
    // nothing for from what it holds goes two glyphs at a time straight
    // through.
    const int32_t glyphs = end - first;
    const bool all_open = claim != nullptr && !batch.holds_failures.load();
    if (all_open && !pass.kept_run && !pass.kept_work) {
        for (int32_t index = 0; index < glyphs; index += GLYPHS_DECODED_AT_ONCE) {
            GlyphSlot* pair[GLYPHS_DECODED_AT_ONCE] = {&slots[index], &slots[index + 1]};
            if (!turn_glyphs(state, pass, worker, output, pair,
                             std::min(GLYPHS_DECODED_AT_ONCE, glyphs - index))) {
                return false;
            }
        }
        if (glyphs > 0) {
            output.hashed(run_hash_term(slots[0], slots[glyphs - 1]));
        }
        return output.publish_held();
    }
    const bool keeps = static_cast<bool>(pass.kept_work);
    GlyphSlot* waiting[GLYPHS_DECODED_AT_ONCE] = {};
    int waiting_count = 0;
    const GlyphSlot* hashed_first = nullptr;
    const GlyphSlot* hashed_last = nullptr;
    int32_t run_end = 0;
    for (int32_t index = 0; index < glyphs; ++index) {
        GlyphSlot& slot = slots[index];
        // None turned already, as after a short read, nor one whose read
        // failed.
        if (!all_open && (slot.failure || slot.turned)) {
            continue;
        }
        hashed_first = hashed_first != nullptr ? hashed_first : &slot;
        hashed_last = &slot;
        if (pass.kept_run) {
            // The slots from here to run_end are neither turned nor failed.
            if (run_end <= index) {
                for (run_end = all_open ? glyphs : index + 1;
                     run_end < glyphs && !slots[run_end].failure && !slots[run_end].turned;
                     ++run_end) {
                }
            }
            const int32_t done = output.hold_run(&slot, run_end - index, pass.kept_run);
            if (done > 0) {
                hashed_last = &slot + (done - 1);
                index += done - 1;
                continue;
            }
        }
        if (keeps) {
            if (!output.take(slot)) {
                return false;
            }
            const bool kept = settle(slot, [&] { return pass.kept_work(worker, slot); });
            output.done(slot);
            if (kept) {
                continue;
            }
        }
        waiting[waiting_count++] = &slot;
        if (waiting_count == GLYPHS_DECODED_AT_ONCE) {
            if (!turn_glyphs(state, pass, worker, output, waiting, waiting_count)) {
                return false;
            }
            waiting_count = 0;
        }
    }
    if (waiting_count > 0 && !turn_glyphs(state, pass, worker, output, waiting, waiting_count)) {
        return false;
    }
    if (hashed_first != nullptr) {
        output.hashed(run_hash_term(*hashed_first, *hashed_last));
    }
    return output.publish_held();
}

// The item's glyphs lie one after the other, as in the batch and in the
// input. Each thread decodes its own copy, which no other thread writes. A
// glyph that is turned already, or failed to read, is copied as turned:
// the item does nothing more with it.
GlyphBatches::Copied GlyphBatches::copy_item(Batch& batch, int32_t first, int32_t end,
                                             bool turned_again, ItemRoom& mine) const {
    const uint8_t* const from = batch.slots[first].coded;
    size_t bytes = 0;
    for (int32_t index = first; index < end; ++index) {
        const GlyphSlot& slot = batch.slots[index];
        GlyphSlot& own = mine.slots[index - first];
        own.glyph_index = slot.glyph_index;
        own.coded_len = slot.coded_len;
        own.coded = mine.coded + bytes;
        own.failure = nullptr;
        // While the batch's items are under way, the thread that publishes
        // an item sets its slots' failures and whether they are turned.
        own.turned = slot.unreadable || (turned_again && slot.turned);
        bytes += slot.coded_len;
    }
    const auto start = static_cast<size_t>(from - batch.coded.get());
    if (batch.read_by_items.load()) {
        return InputFile::read_some_at(input_fd_, mine.coded, bytes, batch.input_offset + start) ==
                       bytes
                   ? Copied::WHOLE
                   : Copied::READ_SHORT;
    }
    std::memcpy(mine.coded, from, bytes);
    return Copied::WHOLE;
}

bool GlyphBatches::turn_glyphs(const RunState& state, const PassWork& pass, unsigned worker,
                               ItemOutput& output, GlyphSlot* const* slots, int glyphs) {
    TurnBuffers& buffers = buffers_[worker];
    decode_glyphs(*state.input_symbols, slots[0]->coded, slots[0]->coded_len,
                  glyphs > 1 ? slots[1]->coded : nullptr, glyphs > 1 ? slots[1]->coded_len : 0,
                  buffers);
    // One look at the room for the glyphs together; what came of each glyph
    // is known here, so nothing of it is loaded back after the work.
    if (!output.make_room(glyphs)) {
        return false;
    }
    for (int k = 0; k < glyphs; ++k) {
        GlyphSlot& slot = *slots[k];
        output.hold(slot);
        bool failed = false;
        try {
            pass.work(worker, buffers.rooms[k], slot);
        } catch (...) {
            slot.failure = std::current_exception();
            failed = true;
        }
        slot.turned = true;
        output.coded(slot, failed);
    }
    return true;
}

// A thread counts itself into the batch's room before it looks at the room,
// and looks at it only if the item is still unpublished after that. A room
// is read again only once every item of the batch there has been seen
// published and then no thread inside. So when this thread sees the item
// unpublished, its count came before the item's publishing, which came
// before that look at the count: the thread taking the steps in glyph
// order sees this thread inside and leaves the room for later. When the
// item is published already the room may be read again at any time, and
// the thread leaves without looking at it. The place loaded first is the
// item's own whenever the item is seen unpublished after it: a place is
// taken again only once its item is published.
void GlyphBatches::do_item(const PassSteps& steps, unsigned worker, int32_t number) {
    const int32_t at = number % ITEM_PLACES;
    const int32_t place = item_places_[at].load();
    Batch& batch = batches_[place / PLACE_ROOM_STEP];
    ItemClaim claim(unpublished_[at], number);
    batch.threads_inside.fetch_add(1);
    bool published = false;
    if (claim.open()) {
        published =
            turn_item(steps.state, steps.pass, worker, batch, place % PLACE_ROOM_STEP, &claim);
    } else {
        batch.threads_inside.fetch_sub(1);
    }
    // A step waits only on a batch whose items are all published: for its
    // last item, or for the last thread out of its room, which sees the
    // last item published whenever a step waited on the room, since the
    // step looked at the room after that.
    if ((published && batch.unfinished.fetch_sub(1) == 1) || batch.unfinished.load() == 0) {
        take_in_order_steps(steps, worker);
    }
}

// All that a thread with a claim takes from the room is its copy of the
// item: from then on it works in its own room, and it writes into the
// batch only once it has claimed the item, which holds the batch back
// until the item is counted as published. A thread the host stops while
// it turns an item then keeps no room from being read again.
void GlyphBatches::leave_room_once_copied(Batch& batch, const ItemClaim* claim) {
    if (claim != nullptr) {
        batch.threads_inside.fetch_sub(1);
    }
}

// A thread that takes an item over may itself be stopped by the host, so
// an item may be taken over by a few threads, but one taken over by fewer
// comes first. A thread that is done with an item it took over finds it
// published, so it never takes the same item twice.
bool GlyphBatches::take_over_item(const PassSteps& steps, unsigned worker) {
    const int32_t first = oldest_first_item_.load();
    const int32_t end = first + oldest_items_.load();
    for (int32_t taken_before = 0; taken_before < TAKERS_OF_AN_ITEM; ++taken_before) {
        for (int32_t number = first; number < end; ++number) {
            const int32_t at = number % ITEM_PLACES;
            if (unpublished_[at].load() != number) {
                continue;
            }
            // Of another item there, or of none yet: taken over by none.
            int32_t seen = taken_over_[at].load();
            const int32_t takers =
                seen >= 0 && seen / TAKERS_STEP == number ? seen % TAKERS_STEP : 0;
            if (takers == taken_before &&
                taken_over_[at].compare_exchange_strong(seen, number * TAKERS_STEP + takers + 1)) {
                do_item(steps, worker, number);
                return true;
            }
        }
    }
    return false;
}

// Whoever finds a step ready tries to take the steps; a thread that finds
// them taken leaves at once. The thread that has them looks again after it
// lets them go, and every change that makes a step ready (an item
// published, a thread out of a room) comes before its maker's own look: in
// the one order of these atomic steps, either the maker's look comes after
// the steps were let go, and it takes them, or the holder's look comes
// after the change and sees it. So no ready step is left with no thread to
// take it, and no thread waits for them.
void GlyphBatches::take_in_order_steps(const PassSteps& steps, unsigned worker) {
    while (next_in_order_step() != InOrderStep::NONE && !in_order_.taken.exchange(true)) {
        try {
            for (InOrderStep step = next_in_order_step(); step != InOrderStep::NONE;
                 step = next_in_order_step()) {
                if (step == InOrderStep::READ) {
                    read_next_batch(steps);
                } else {
                    accept_oldest_batch(steps, worker);
                }
            }
        } catch (...) {
            // Raised on the calling thread at the pass's end.
            in_order_.failure = std::current_exception();
            in_order_.over.store(true);
        }
        in_order_.taken.store(false);
    }
}

// A room is read again once its batch is accepted and written and no
// thread that may still copy an item out of it is inside; a batch is
// accepted once every item of it is published and, when it is to be
// turned again, no thread is inside. Reading comes first, so the threads
// have work.
GlyphBatches::InOrderStep GlyphBatches::next_in_order_step() const {
    if (in_order_.over.load()) {
        return InOrderStep::NONE;
    }
    const int32_t accepted = in_order_.batches_accepted.load();
    const int32_t read = in_order_.batches_read.load();
    if (!in_order_.all_read.load() && read < accepted + batches_under_way_ && free_room() >= 0) {
        return InOrderStep::READ;
    }
    if (accepted < read) {
        const Batch& batch = batches_[room_of_batch_[accepted % BATCHES_UNDER_WAY].load()];
        if (batch.unfinished.load() == 0 &&
            (!batch.short_read.load() || batch.threads_inside.load() == 0)) {
            return InOrderStep::ACCEPT;
        }
    }
    return InOrderStep::NONE;
}

// The batch's items are set out in their places before the pool hands any
// of them out, and before any thread can find one to take over.
void GlyphBatches::read_next_batch(const PassSteps& steps) {
    const int32_t number = in_order_.batches_read.load();
    const int32_t room = free_room();
    Batch& batch = batches_[room];
    batch.in_use.store(true);
    room_of_batch_[number % BATCHES_UNDER_WAY].store(room);
    read_batch(steps.state, batch, in_order_.next_first);
    in_order_.next_first += batch.count;
    batch.unfinished.store(batch.items);
    batch.first_item = in_order_.items_ready;
    for (int32_t item = 0; item < batch.items; ++item) {
        const int32_t item_number = in_order_.items_ready + item;
        item_places_[item_number % ITEM_PLACES].store(room * PLACE_ROOM_STEP + item);
        unpublished_[item_number % ITEM_PLACES].store(item_number);
    }
    in_order_.items_ready += batch.items;
    in_order_.all_read.store(batch.read_failed ||
                             in_order_.next_first >= steps.state.header.glyph_count());
    in_order_.batches_read.store(number + 1);
    if (number == in_order_.batches_accepted.load()) {
        point_take_over_at_oldest();
    }
    pool_.ready_up_to(in_order_.items_ready);
}

// The batch is written before the next one is accepted, so a failed write
// ends the run right after the batch's progress, as it does alone. Now and
// then the pool is told to let fewer threads take items, or more, as the
// run's share of the processors changes: which thread does an item changes
// nothing of what comes out.
void GlyphBatches::accept_oldest_batch(const PassSteps& steps, unsigned worker) {
    const int32_t number = in_order_.batches_accepted.load();
    Batch& batch = batches_[room_of_batch_[number % BATCHES_UNDER_WAY].load()];
    turn_again_if_read_short(steps.state, steps.pass, worker, batch);
    accept_batch(steps.state, steps.progress, batch, steps.accept);
    if (steps.write_whole) {
        steps.write_whole(batch.slots, batch.count);
    }
    batch.in_use.store(false);
    in_order_.batches_accepted.store(number + 1);
    point_take_over_at_oldest();
    pool_.look_at_share();
    if (in_order_.all_read.load() && number + 1 == in_order_.batches_read.load()) {
        in_order_.over.store(true);
    }
}

// Any room will do: the batches under way need not lie in rooms in their
// order, so a thread the host stops while it copies an item out of one
// room holds back no batch but the one it would be read into.
int32_t GlyphBatches::free_room() const {
    for (int32_t room = 0; room < batches_under_way_; ++room) {
        if (!batches_[room].in_use.load() && batches_[room].threads_inside.load() == 0) {
            return room;
        }
    }
    return -1;
}

void GlyphBatches::point_take_over_at_oldest() {
    const int32_t oldest = in_order_.batches_accepted.load();
    const bool read = oldest < in_order_.batches_read.load();
    const Batch& batch = batches_[room_of_batch_[oldest % BATCHES_UNDER_WAY].load()];
    oldest_first_item_.store(read ? batch.first_item : 0);
    oldest_items_.store(read ? batch.items : 0);
}

// The input ended short (it shrank, or a read failed) somewhere in a batch
// its items read: the batch is read again here, glyph by glyph from its
// start, and the glyphs not yet turned are turned by this thread alone, so
// that the run fails exactly where the reading of single glyphs fails, and
// no glyph counts twice in a pass's totals. No other thread is inside the
// batch's room.
void GlyphBatches::turn_again_if_read_short(RunState& state, const PassWork& pass, unsigned worker,
                                            Batch& batch) {
    if (!batch.short_read.load()) {
        return;
    }
    state.input.seek(batch.input_offset);
    read_glyph_by_glyph(state, batch);
    batch.read_by_items.store(false);
    cut_into_items(batch);
    for (int32_t item = 0; item < batch.items; ++item) {
        turn_item(state, pass, worker, batch, item, nullptr);
    }
}

// The batch's glyphs are consecutive, so their progress is shown in one
// call, up to the first that failed, whose report then ends the run.
void GlyphBatches::accept_batch(const RunState& state, PassProgress& progress, Batch& batch,
                                const Accept& accept) {
    int32_t shown = batch.count;
    if (batch.holds_failures.load()) {
        shown = 0;
        while (shown < batch.count && !batch.slots[shown].failure) {
            ++shown;
        }
    }
    const int32_t first_code = state.header.first_char + batch.slots[0].glyph_index;
    progress.at_glyphs(first_code, std::min(shown + 1, batch.count));
    if (shown < batch.count) {
        std::rethrow_exception(batch.slots[shown].failure);
    }
    if (accept) {
        accept(batch.slots, batch.count);
    }
}

// The calling thread takes items and steps like any other thread, and
// sleeps only while it has none; the pass is over once its last batch is
// accepted or a step failed, and its report leaves only once no thread
// still turns glyphs.
void GlyphBatches::run_pass(RunState& state, PassProgress& progress, const Work& work,
                            const Accept& accept, const KeptWork& kept_work,
                            const WriteBatch& write_whole, const Publish& publish,
                            const KeptRun& kept_run) {
    const PassWork pass{work, kept_work, publish, kept_run};
    const PassSteps steps{state, progress, pass, accept, write_whole};
    const WorkerPool::Task task = [&](unsigned worker, int32_t item) {
        do_item(steps, worker, item);
    };
    // Alone, no thread holds an item that the caller could take over.
    WorkerPool::TakeOver take_over;
    if (pool_.threads() > 1) {
        take_over = [&](unsigned worker) { return take_over_item(steps, worker); };
    }
    // No other thread looks at the places or the steps before the pool
    // hands out the pass's first item, which orders these stores before
    // every look.
    for (int32_t at = 0; at < ITEM_PLACES; ++at) {
        unpublished_[at].store(-1, std::memory_order_relaxed);
        taken_over_[at].store(-1, std::memory_order_relaxed);
    }
    oldest_items_.store(0);
    const bool no_glyphs = state.header.glyph_count() == 0;
    in_order_.batches_read.store(0);
    in_order_.batches_accepted.store(0);
    for (int32_t room = 0; room < batches_under_way_; ++room) {
        batches_[room].in_use.store(false);
    }
    in_order_.all_read.store(no_glyphs);
    in_order_.over.store(no_glyphs);
    in_order_.next_first = 0;
    in_order_.items_ready = 0;
    in_order_.failure = nullptr;
    read_position_ = state.offsets.front();
    input_fd_ = state.input.descriptor();
    std::fill_n(hash_shares_.get(), pool_.threads(), HashShare{});
    pool_.open(task, take_over);
    take_in_order_steps(steps, 0);
    pool_.help_until([this] { return in_order_.over.load(); });
    pool_.close();
    if (in_order_.failure) {
        std::rethrow_exception(in_order_.failure);
    }
}

uint64_t GlyphBatches::read_hash() const {
    uint64_t hash = 0;
    for (unsigned worker = 0; worker < pool_.threads(); ++worker) {
        hash += hash_shares_[worker].sum;
    }
    return hash;
}

} // namespace quilmar
