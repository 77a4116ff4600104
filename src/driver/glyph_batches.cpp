#include "driver/glyph_batches.hpp"

#include <algorithm>

#include "driver/glyph_reading.hpp"

namespace quilmar {
namespace {

// Below this much coded glyph data a thread costs more than it saves.
constexpr uint64_t CODED_BYTES_PER_THREAD = 256 * 1024;

// The coded bytes are counted as the offset table claims them, but no more
// than the file holds: a damaged table must not start threads for a font of
// a few bytes.
unsigned threads_for(const RunState& state) {
    const uint64_t first = state.offsets.front();
    const uint64_t end = std::min<uint64_t>(state.offsets.back(), state.input.size());
    const uint64_t coded_bytes = end > first ? end - first : 0;
    const uint64_t wanted = std::max<uint64_t>(1, coded_bytes / CODED_BYTES_PER_THREAD);
    return static_cast<unsigned>(std::min<uint64_t>(wanted, usable_processors()));
}

} // namespace

// A font of few glyphs gets batches of its own size.
GlyphBatches::GlyphBatches(const RunState& state)
    : buffers_(new TurnBuffers[threads_for(state)]), batches_{Batch(state.header.glyph_count()),
                                                              Batch(state.header.glyph_count())},
      pool_(threads_for(state)) {}

GlyphBatches::Batch::Batch(int32_t glyphs) {
    const auto slots_used = static_cast<size_t>(std::clamp(glyphs, 0, BATCH_GLYPHS));
    coded.reset(new uint8_t[slots_used * GLYPH_BUFFER_SIZE]);
    out.reset(new uint8_t[slots_used * OUTPUT_SLOT_SIZE]);
    for (size_t i = 0; i < slots_used; ++i) {
        slots[i].out = out.get() + static_cast<size_t>(i) * OUTPUT_SLOT_SIZE;
    }
}

// The glyphs of one batch, in order and packed one after the other. While
// every length is one that a glyph may have, the whole batch comes in one
// read; when a length is not, or that read ends short, the batch is read
// again glyph by glyph from its start, so that the glyph at fault gets its
// own report, exactly where the reading of single glyphs would give it.
void GlyphBatches::read_batch(RunState& state, Batch& batch, int32_t first_glyph) {
    batch.count = std::min(BATCH_GLYPHS, state.header.glyph_count() - first_glyph);
    batch.read_failed = false;
    size_t packed = 0;
    bool lengths_sound = true;
    for (int32_t i = 0; i < batch.count; ++i) {
        GlyphSlot& slot = batch.slots[i];
        slot.glyph_index = first_glyph + i;
        slot.out_len = 0;
        slot.failure = nullptr;
        const int16_t length = coded_length(state.offsets, slot.glyph_index);
        lengths_sound &= length >= 0 && length <= static_cast<int32_t>(GLYPH_BUFFER_SIZE);
        if (lengths_sound) {
            slot.coded = batch.coded.get() + packed;
            slot.coded_len = static_cast<uint16_t>(length);
            packed += slot.coded_len;
        }
    }
    if (lengths_sound && state.input.read_some(batch.coded.get(), packed) == packed) {
        read_position_ += static_cast<uint32_t>(packed);
        return;
    }
    state.input.seek(read_position_);
    read_glyph_by_glyph(state, batch);
}

// A glyph whose read fails keeps its report and is the batch's last; the
// loop raises it in its turn.
void GlyphBatches::read_glyph_by_glyph(RunState& state, Batch& batch) {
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
            return;
        }
        packed += slot.coded_len;
    }
    read_position_ += static_cast<uint32_t>(packed);
}

void GlyphBatches::accept_batch(const RunState& state, PassProgress& progress, Batch& batch,
                                const Accept& accept) {
    for (int32_t i = 0; i < batch.count; ++i) {
        GlyphSlot& slot = batch.slots[i];
        progress.at_glyph(state.header.first_char + slot.glyph_index);
        if (slot.failure) {
            std::rethrow_exception(slot.failure);
        }
        accept(slot);
    }
}

void GlyphBatches::run_pass(RunState& state, PassProgress& progress, const Work& work,
                            const Accept& accept) {
    Batch* turning = &batches_[0];
    Batch* next = &batches_[1];
    const WorkerPool::Task task = [&](unsigned worker, int32_t item) {
        GlyphSlot& slot = turning->slots[item];
        if (slot.failure) {
            return;
        }
        try {
            work(worker, buffers_[worker], slot);
        } catch (...) {
            slot.failure = std::current_exception();
        }
    };
    const int32_t glyph_count = state.header.glyph_count();
    read_position_ = state.offsets.front();
    try {
        int32_t next_first = 0;
        if (glyph_count > 0) {
            read_batch(state, *turning, 0);
            next_first = turning->count;
            pool_.start(turning->count, task);
        }
        while (turning != nullptr) {
            // The next batch is read while this one turns; none after a
            // batch whose last read failed, since the run ends there.
            const bool more = !turning->read_failed && next_first < glyph_count;
            if (more) {
                read_batch(state, *next, next_first);
                next_first += next->count;
            }
            pool_.finish();
            Batch* done = turning;
            turning = more ? next : nullptr;
            if (turning != nullptr) {
                pool_.start(turning->count, task);
            }
            accept_batch(state, progress, *done, accept);
            next = done;
        }
    } catch (...) {
        // A report leaves the loop only once no thread still turns glyphs.
        pool_.finish();
        throw;
    }
}

} // namespace quilmar
