#include "conversion/glyph_batches.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "conversion/glyph_reading.hpp"
#include "conversion/stream_hash.hpp"
#include "platform/signals_held_back.hpp"
#include "platform/spare_memory.hpp"

namespace quilmar {
namespace {

// Below this much coded glyph data a thread costs more than it saves.
constexpr uint64_t CODED_BYTES_PER_THREAD = 256 * 1024;
// Batches are written on a thread of their own only when their glyphs are
// this long on average: handing a batch over and back costs a few
// wake-ups, more than writing a batch of short glyphs takes.
constexpr uint64_t LEAST_GLYPH_BYTES_FOR_THE_WRITER = 512;

// The coded bytes are counted as the offset table claims them, but no more
// than the file holds: a damaged table must not start threads for a font of
// a few bytes.
uint64_t coded_bytes(const RunState& state) {
    const uint64_t first = state.offsets.front();
    const uint64_t end = std::min<uint64_t>(state.offsets.back(), state.input.size());
    return end > first ? end - first : 0;
}

unsigned threads_for(const RunState& state) {
    const uint64_t wanted = std::max<uint64_t>(1, coded_bytes(state) / CODED_BYTES_PER_THREAD);
    return static_cast<unsigned>(std::min<uint64_t>(wanted, usable_processors()));
}

bool glyphs_long_enough_for_the_writer(const RunState& state) {
    const auto glyphs = static_cast<uint64_t>(std::max(state.header.glyph_count(), 1));
    return coded_bytes(state) / glyphs >= LEAST_GLYPH_BYTES_FOR_THE_WRITER;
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

} // namespace

// A thread's room for the outputs of the item it turns. Each glyph is coded
// into the room behind the one before; once the room might not take the
// longest output of one more glyph, and at the item's end, what it holds
// goes into the batch's output in one copy, at a place taken with one
// atomic step, and its slots point there. A batch's outputs thus fill its
// pages one after the other, whichever threads coded them, and a glyph
// whose output is short does not take a page of its own.
class GlyphBatches::ItemOutput {
  public:
    ItemOutput(uint8_t* room, Batch& batch) : room_(room), batch_(batch) {}
    ItemOutput(const ItemOutput&) = delete;
    ItemOutput& operator=(const ItemOutput&) = delete;
    ~ItemOutput() { move_to_batch(); }

    // Points the slot where its output is to be coded.
    void take(GlyphSlot& slot) {
        if (ITEM_OUTPUT_ROOM - used_ < OUTPUT_SLOT_SIZE || held_count_ == ITEM_GLYPHS) {
            move_to_batch();
        }
        slot.out = room_ + used_;
        slot.out_len = 0;
        held_[held_count_++] = &slot;
    }
    // The work for the slot taken last is over: its output is coded, or
    // the work was not done and the slot is given back; a glyph that failed
    // has no output.
    void done(GlyphSlot& slot) {
        if (!slot.turned) {
            --held_count_;
            return;
        }
        if (slot.failure) {
            slot.out_len = 0;
        }
        used_ += slot.out_len;
    }

  private:
    // Every glyph's output is at most GLYPH_BUFFER_SIZE bytes and each glyph
    // is coded once a pass, so the batch's output holds them all.
    void move_to_batch() {
        if (used_ > 0) {
            uint8_t* const to = batch_.out.get() + batch_.out_used.fetch_add(used_);
            std::memcpy(to, room_, used_);
            for (int i = 0; i < held_count_; ++i) {
                held_[i]->out = to + (held_[i]->out - room_);
            }
        }
        used_ = 0;
        held_count_ = 0;
    }

    uint8_t* const room_;
    Batch& batch_;
    size_t used_ = 0;
    GlyphSlot* held_[ITEM_GLYPHS] = {};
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
    if (!buffers_ || !hash_shares_ || !item_output_rooms_) {
        buffers_.reset(new TurnBuffers[1]);
        hash_shares_.reset(new HashShare[1]);
        item_output_rooms_.reset(new uint8_t[ITEM_OUTPUT_ROOM]);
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
    out.reset(new (std::nothrow) uint8_t[slots_used * GLYPH_BUFFER_SIZE]);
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

// The glyphs of one batch, in order and packed one after the other. While
// every length is one that a glyph may have, the batch is read whole;
// when a length is not, the batch ends with that glyph, and when the length
// is not or the read ends short, the batch is read again glyph by glyph
// from its start, so that the glyph at fault gets its own report, exactly
// where the reading of single glyphs would give it.
void GlyphBatches::read_batch(RunState& state, Batch& batch, int32_t first_glyph) {
    const int32_t glyphs = std::min(BATCH_GLYPHS, state.header.glyph_count() - first_glyph);
    batch.read_failed = false;
    uint8_t* const coded = batch.coded.get();
    int32_t count = 0;
    size_t packed = 0;
    bool lengths_sound = true;
    while (count < glyphs && lengths_sound && packed < BATCH_CODED_BYTES) {
        GlyphSlot& slot = batch.slots[count];
        slot.glyph_index = first_glyph + count;
        slot.out_len = 0;
        if (slot.failure) {
            slot.failure = nullptr; // of a run before
        }
        slot.turned = false;
        ++count;
        const int16_t length = coded_length(state.offsets, slot.glyph_index);
        lengths_sound = length >= 0 && length <= static_cast<int32_t>(GLYPH_BUFFER_SIZE);
        if (lengths_sound) {
            slot.coded = coded + packed;
            slot.coded_len = static_cast<uint16_t>(length);
            packed += slot.coded_len;
        }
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
    }
    read_position_ += static_cast<uint32_t>(packed);
    cut_into_items(batch);
}

// An item ends once it holds an even number of glyphs, ITEM_CODED_BYTES
// of them or ITEM_GLYPHS; the batch's last item may hold one glyph.
void GlyphBatches::cut_into_items(Batch& batch) {
    int32_t items = 0;
    int32_t start = 0;
    size_t bytes = 0;
    for (int32_t i = 0; i < batch.count; ++i) {
        bytes += batch.slots[i].coded_len;
        const int32_t glyphs = i + 1 - start;
        if (glyphs % 2 == 0 && (bytes >= ITEM_CODED_BYTES || glyphs == ITEM_GLYPHS)) {
            batch.item_starts[items++] = start;
            start = i + 1;
            bytes = 0;
        }
    }
    if (start < batch.count) {
        batch.item_starts[items++] = start;
    }
    batch.item_starts[items] = batch.count;
    batch.items = items;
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
            batch.count = i + 1;
            batch.read_failed = true;
            return packed;
        }
        packed += slot.coded_len;
    }
    return packed;
}

// The glyphs of the item: read, when the item reads them, and hashed; then
// each handed to the kept work, and the rest decoded two side by side and
// handed to the work. Their outputs go to the batch's packed output.
void GlyphBatches::turn_item(const RunState& state, const PassWork& pass, unsigned worker,
                             Batch& batch, int32_t item) {
    // None past the batch's end or after a failed read, which is the
    // batch's last.
    const int32_t first = batch.item_starts[item];
    const int32_t end = batch.item_starts[item + 1];
    if (batch.read_by_items && !read_item(batch, first, end)) {
        batch.short_read.store(true);
        return;
    }
    ItemOutput output(item_output_rooms_.get() + worker * ITEM_OUTPUT_ROOM, batch);
    GlyphSlot* waiting[GLYPHS_DECODED_AT_ONCE] = {};
    int waiting_count = 0;
    for (int32_t index = first; index < end; ++index) {
        GlyphSlot& slot = batch.slots[index];
        // None turned already, as after a short read.
        if (slot.failure || slot.turned) {
            continue;
        }
        hash_shares_[worker].sum += stream_hash_term(slot.glyph_index, slot.coded, slot.coded_len);
        if (pass.kept_work) {
            output.take(slot);
            const bool kept = settle(slot, [&] { return pass.kept_work(worker, slot); });
            output.done(slot);
            if (kept) {
                continue;
            }
        }
        waiting[waiting_count++] = &slot;
        if (waiting_count == GLYPHS_DECODED_AT_ONCE) {
            turn_glyphs(state, pass, worker, output, waiting, waiting_count);
            waiting_count = 0;
        }
    }
    if (waiting_count > 0) {
        turn_glyphs(state, pass, worker, output, waiting, waiting_count);
    }
}

// The item's glyphs lie one after the other, as in the batch.
bool GlyphBatches::read_item(Batch& batch, int32_t first, int32_t end) const {
    const GlyphSlot& last = batch.slots[end - 1];
    const GlyphSlot& start = batch.slots[first];
    const auto bytes = static_cast<size_t>(last.coded + last.coded_len - start.coded);
    const auto offset = batch.input_offset + static_cast<uint64_t>(start.coded - batch.coded.get());
    return InputFile::read_some_at(input_fd_, start.coded, bytes, offset) == bytes;
}

void GlyphBatches::turn_glyphs(const RunState& state, const PassWork& pass, unsigned worker,
                               ItemOutput& output, GlyphSlot* const* slots, int glyphs) {
    TurnBuffers& buffers = buffers_[worker];
    decode_glyphs(*state.input_symbols, slots[0]->coded, slots[0]->coded_len,
                  glyphs > 1 ? slots[1]->coded : nullptr, glyphs > 1 ? slots[1]->coded_len : 0,
                  buffers);
    for (int k = 0; k < glyphs; ++k) {
        output.take(*slots[k]);
        settle(*slots[k], [&] {
            pass.work(worker, buffers.rooms[k], *slots[k]);
            return true;
        });
        output.done(*slots[k]);
    }
}

// The input ended short (it shrank, or a read failed) somewhere in a batch
// its items read: the batch is read again here, glyph by glyph from its
// start, and the glyphs not yet turned are turned by this thread, the
// caller's worker 0, so that the run fails exactly where the reading of
// single glyphs fails, and no glyph counts twice in a pass's totals.
void GlyphBatches::turn_on_caller_if_read_short(RunState& state, const PassWork& pass,
                                                Batch& batch) {
    if (!batch.short_read.load()) {
        return;
    }
    state.input.seek(batch.input_offset);
    read_glyph_by_glyph(state, batch);
    batch.read_by_items = false;
    cut_into_items(batch);
    for (int32_t item = 0; item < batch.items; ++item) {
        turn_item(state, pass, 0, batch, item);
    }
}

// The batch's glyphs are consecutive, so their progress is shown in one
// call, up to the first that failed, whose report then ends the run.
void GlyphBatches::accept_batch(const RunState& state, PassProgress& progress, Batch& batch,
                                const Accept& accept) {
    int32_t shown = 0;
    while (shown < batch.count && !batch.slots[shown].failure) {
        ++shown;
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

// The writer's thread starts with every signal blocked, as the pool's do.
bool GlyphBatches::start_writer(const WriteBatch& write_whole) {
    writer_.batches_read = 0;
    writer_.batches_written = 0;
    writer_.batches_turned_again = 0;
    writer_.stopping = false;
    const SignalsHeldBack held_back;
    try {
        writer_.thread = std::thread([this, &write_whole] { write_loop(write_whole); });
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Called with the writer's mutex held.
bool GlyphBatches::ready_to_write(int32_t batch_number) {
    if (batch_number >= writer_.batches_read) {
        return false;
    }
    const Batch& batch = batches_[batch_number % batches_under_way_];
    return batch.unfinished.load() == 0 &&
           (!batch.short_read.load() || writer_.batches_turned_again > batch_number);
}

void GlyphBatches::write_loop(const WriteBatch& write_whole) {
    for (int32_t number = 0;; ++number) {
        {
            std::unique_lock lock(writer_.mutex);
            writer_.changed.wait(lock, [&] { return writer_.stopping || ready_to_write(number); });
            if (writer_.stopping) {
                return;
            }
        }
        Batch& batch = batches_[number % batches_under_way_];
        batch.write_failure = nullptr;
        try {
            write_whole(batch.slots, batch.count);
        } catch (...) {
            batch.write_failure = std::current_exception();
        }
        writer_changed([&](BatchWriter& writer) { writer.batches_written = number + 1; });
    }
}

// A change the writer may wait for is made under its mutex, so that a
// writer about to sleep sees it or is woken.
void GlyphBatches::writer_changed(const std::function<void(BatchWriter&)>& change) {
    {
        const std::lock_guard lock(writer_.mutex);
        change(writer_);
    }
    writer_.changed.notify_all();
}

void GlyphBatches::wait_until_written(int32_t batch_number) {
    {
        std::unique_lock lock(writer_.mutex);
        writer_.changed.wait(lock, [&] { return writer_.batches_written > batch_number; });
    }
    const Batch& batch = batches_[batch_number % batches_under_way_];
    if (batch.write_failure) {
        std::rethrow_exception(batch.write_failure);
    }
}

// A write under way is finished first: no thread touches the batches
// once the pass is over.
void GlyphBatches::stop_writer() {
    if (!writer_.thread.joinable()) {
        return;
    }
    writer_changed([](BatchWriter& writer) { writer.stopping = true; });
    writer_.thread.join();
}

void GlyphBatches::run_pass(RunState& state, PassProgress& progress, const Work& work,
                            const Accept& accept, const KeptWork& kept_work,
                            const WriteBatch& write_whole) {
    const PassWork pass{work, kept_work};
    const bool writer_runs = write_whole && pool_.threads() > 1 &&
                             glyphs_long_enough_for_the_writer(state) && start_writer(write_whole);
    const WorkerPool::Task task = [&](unsigned worker, int32_t item) {
        const ItemPlace place = item_places_[item % ITEM_PLACES];
        Batch& batch = batches_[place.room];
        turn_item(state, pass, worker, batch, place.item);
        // The writer may wait for the batch's last item.
        if (batch.unfinished.fetch_sub(1) == 1 && writer_runs) {
            writer_changed([](BatchWriter&) {});
        }
    };
    const int32_t glyph_count = state.header.glyph_count();
    read_position_ = state.offsets.front();
    input_fd_ = state.input.descriptor();
    std::fill_n(hash_shares_.get(), pool_.threads(), HashShare{});
    int32_t batches_read = 0;
    int32_t items_ready = 0;
    int32_t next_first = 0;
    // None after a batch whose last read failed, since the run ends there.
    bool all_read = glyph_count == 0;
    const auto read_next = [&] {
        const auto room = static_cast<int16_t>(batches_read % batches_under_way_);
        Batch& batch = batches_[room];
        read_batch(state, batch, next_first);
        next_first += batch.count;
        all_read = batch.read_failed || next_first >= glyph_count;
        batch.unfinished.store(batch.items);
        for (int32_t item = 0; item < batch.items; ++item) {
            item_places_[(items_ready + item) % ITEM_PLACES] = {room, static_cast<int16_t>(item)};
        }
        items_ready += batch.items;
        ++batches_read;
        if (writer_runs) {
            writer_changed([&](BatchWriter& writer) { writer.batches_read = batches_read; });
        }
        pool_.ready_up_to(items_ready);
    };
    pool_.open(task);
    try {
        while (!all_read && batches_read < batches_under_way_) {
            read_next();
        }
        for (int32_t taken = 0; taken < batches_read; ++taken) {
            Batch& batch = batches_[taken % batches_under_way_];
            pool_.help_until([&batch] { return batch.unfinished.load() == 0; });
            if (batch.short_read.load()) {
                turn_on_caller_if_read_short(state, pass, batch);
                if (writer_runs) {
                    writer_changed(
                        [&](BatchWriter& writer) { writer.batches_turned_again = taken + 1; });
                }
            }
            accept_batch(state, progress, batch, accept);
            if (writer_runs) {
                wait_until_written(taken);
            } else if (write_whole) {
                write_whole(batch.slots, batch.count);
            }
            if (!all_read) {
                read_next();
            }
        }
    } catch (...) {
        // A report leaves the loop only once no thread still turns or
        // writes glyphs.
        pool_.close();
        stop_writer();
        throw;
    }
    pool_.close();
    stop_writer();
}

uint64_t GlyphBatches::read_hash() const {
    uint64_t hash = 0;
    for (unsigned worker = 0; worker < pool_.threads(); ++worker) {
        hash += hash_shares_[worker].sum;
    }
    return hash;
}

} // namespace quilmar
