#include "conversion/glyph_batches.hpp"

#include <algorithm>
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
// Items read their own glyphs only when they are this long on average:
// the reads of shorter ones cost more in calls, and in threads reading the
// same page of the input, than the caller takes to read their batch whole.
constexpr size_t LEAST_BYTES_READ_BY_AN_ITEM = 1024;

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
    if (!buffers_ || !hash_shares_) {
        buffers_.reset(new TurnBuffers[1]);
        hash_shares_.reset(new HashShare[1]);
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
    out.reset(new (std::nothrow) uint8_t[slots_used * OUTPUT_SLOT_SIZE]);
    if (!coded || !out) {
        coded.reset();
        out.reset();
        return false;
    }
    for (size_t i = 0; i < slots_used; ++i) {
        slots[i].out = out.get() + i * OUTPUT_SLOT_SIZE;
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
    batch.count = 0;
    batch.read_failed = false;
    size_t packed = 0;
    bool lengths_sound = true;
    while (batch.count < glyphs && lengths_sound && packed < BATCH_CODED_BYTES) {
        GlyphSlot& slot = batch.slots[batch.count];
        slot.glyph_index = first_glyph + batch.count;
        slot.out_len = 0;
        slot.failure = nullptr;
        slot.turned = false;
        ++batch.count;
        const int16_t length = coded_length(state.offsets, slot.glyph_index);
        lengths_sound = length >= 0 && length <= static_cast<int32_t>(GLYPH_BUFFER_SIZE);
        if (lengths_sound) {
            slot.coded = batch.coded.get() + packed;
            slot.coded_len = static_cast<uint16_t>(length);
            packed += slot.coded_len;
        }
    }
    batch.input_offset = read_position_;
    batch.short_read.store(false);
    // With threads to share the copying, each item reads its own glyphs;
    // alone, the calling thread reads the batch in one go.
    batch.read_by_items =
        lengths_sound && pool_.threads() > 1 &&
        packed >= LEAST_BYTES_READ_BY_AN_ITEM * static_cast<size_t>(batch.count / GLYPHS_PER_ITEM);
    if (!batch.read_by_items &&
        !(lengths_sound && InputFile::read_some_at(input_fd_, batch.coded.get(), packed,
                                                   read_position_) == packed)) {
        state.input.seek(read_position_);
        packed = read_glyph_by_glyph(state, batch);
    }
    read_position_ += static_cast<uint32_t>(packed);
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

// The glyphs of the batch from slot `first` on that are the item's: read,
// when the item reads them, then handed to the kept work, and the rest
// decoded side by side and handed to the work.
void GlyphBatches::turn_item(const RunState& state, const PassWork& pass, unsigned worker,
                             Batch& batch, int32_t first) {
    // None past the batch's end or after a failed read, which is the
    // batch's last, and none turned already.
    GlyphSlot* slots[GLYPHS_PER_ITEM] = {};
    int glyphs = 0;
    for (int32_t index = first; index < std::min(first + GLYPHS_PER_ITEM, batch.count); ++index) {
        if (!batch.slots[index].failure && !batch.slots[index].turned) {
            slots[glyphs++] = &batch.slots[index];
        }
    }
    if (glyphs == 0) {
        return;
    }
    if (batch.read_by_items) {
        // The item's glyphs lie one after the other, as in the batch.
        const GlyphSlot& last = *slots[glyphs - 1];
        const auto bytes = static_cast<size_t>(last.coded + last.coded_len - slots[0]->coded);
        const auto offset =
            batch.input_offset + static_cast<uint64_t>(slots[0]->coded - batch.coded.get());
        if (InputFile::read_some_at(input_fd_, slots[0]->coded, bytes, offset) != bytes) {
            batch.short_read.store(true);
            return;
        }
    }
    for (int k = 0; k < glyphs; ++k) {
        hash_shares_[worker].sum +=
            stream_hash_term(slots[k]->glyph_index, slots[k]->coded, slots[k]->coded_len);
    }
    if (pass.kept_work) {
        int left = 0;
        for (int k = 0; k < glyphs; ++k) {
            if (!settle(*slots[k], [&] { return pass.kept_work(worker, *slots[k]); })) {
                slots[left++] = slots[k];
            }
        }
        glyphs = left;
    }
    if (glyphs == 0) {
        return;
    }
    TurnBuffers& buffers = buffers_[worker];
    decode_glyphs(*state.input_symbols, slots[0]->coded, slots[0]->coded_len,
                  glyphs > 1 ? slots[1]->coded : nullptr, glyphs > 1 ? slots[1]->coded_len : 0,
                  buffers);
    for (int k = 0; k < glyphs; ++k) {
        settle(*slots[k], [&] {
            pass.work(worker, buffers.rooms[k], *slots[k]);
            return true;
        });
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
    for (int32_t first = 0; first < batch.count; first += GLYPHS_PER_ITEM) {
        turn_item(state, pass, 0, batch, first);
    }
}

// A slot's output was written on another thread, so it is fetched into
// this one's cache, a line of 64 bytes at a time, two glyphs ahead of
// its accept.
void GlyphBatches::accept_batch(const RunState& state, PassProgress& progress, Batch& batch,
                                const Accept& accept) {
    constexpr int32_t FETCH_AHEAD = 2;
    for (int32_t i = 0; i < batch.count; ++i) {
        if (i + FETCH_AHEAD < batch.count) {
            const GlyphSlot& ahead = batch.slots[i + FETCH_AHEAD];
            for (size_t at = 0; at < ahead.out_len; at += 64) {
                __builtin_prefetch(ahead.out + at);
            }
        }
        GlyphSlot& slot = batch.slots[i];
        progress.at_glyph(state.header.first_char + slot.glyph_index);
        if (slot.failure) {
            std::rethrow_exception(slot.failure);
        }
        accept(slot);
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
        Batch& batch = batches_[(item / BATCH_ITEMS) % batches_under_way_];
        turn_item(state, pass, worker, batch, item % BATCH_ITEMS * GLYPHS_PER_ITEM);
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
    int32_t next_first = 0;
    // None after a batch whose last read failed, since the run ends there.
    bool all_read = glyph_count == 0;
    const auto read_next = [&] {
        Batch& batch = batches_[batches_read % batches_under_way_];
        read_batch(state, batch, next_first);
        next_first += batch.count;
        all_read = batch.read_failed || next_first >= glyph_count;
        batch.unfinished.store(BATCH_ITEMS);
        ++batches_read;
        if (writer_runs) {
            writer_changed([&](BatchWriter& writer) { writer.batches_read = batches_read; });
        }
        pool_.ready_up_to(batches_read * BATCH_ITEMS);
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
