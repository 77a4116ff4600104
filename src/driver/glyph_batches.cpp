#include "driver/glyph_batches.hpp"

#include <algorithm>

#include "driver/glyph_reading.hpp"

namespace quilmar {
namespace {

// Below this much coded glyph data a thread costs more than it saves.
constexpr uint64_t CODED_BYTES_PER_THREAD = 256 * 1024;

unsigned threads_for(const RunState& state) {
    const uint32_t first = state.offsets.front();
    const uint32_t last = state.offsets.back();
    const uint64_t coded_bytes = last > first ? last - first : 0;
    const uint64_t wanted = std::max<uint64_t>(1, coded_bytes / CODED_BYTES_PER_THREAD);
    return static_cast<unsigned>(std::min<uint64_t>(wanted, usable_processors()));
}

} // namespace

GlyphBatches::GlyphBatches(const RunState& state)
    : pool_(threads_for(state)), buffers_(new TurnBuffers[pool_.threads()]),
      coded_(new uint8_t[BATCH_GLYPHS * GLYPH_BUFFER_SIZE]),
      out_(new uint8_t[BATCH_GLYPHS * OUTPUT_SLOT_SIZE]) {
    for (int32_t i = 0; i < BATCH_GLYPHS; ++i) {
        slots_[i].coded = coded_.get() + static_cast<size_t>(i) * GLYPH_BUFFER_SIZE;
        slots_[i].out = out_.get() + static_cast<size_t>(i) * OUTPUT_SLOT_SIZE;
    }
}

// The glyphs of one batch, read in order. A glyph whose read fails keeps
// its report and is the batch's last; the loop raises it in its turn.
int32_t GlyphBatches::read_batch(RunState& state, int32_t first_glyph) {
    const int32_t count = std::min(BATCH_GLYPHS, state.header.glyph_count() - first_glyph);
    for (int32_t i = 0; i < count; ++i) {
        GlyphSlot& slot = slots_[i];
        slot.glyph_index = first_glyph + i;
        slot.coded_len = 0;
        slot.out_len = 0;
        slot.failure = nullptr;
        try {
            slot.coded_len = read_coded_glyph(state, slot.glyph_index, slot.coded);
        } catch (...) {
            slot.failure = std::current_exception();
            return i + 1;
        }
    }
    return count;
}

void GlyphBatches::run_pass(RunState& state, PassProgress& progress, const Work& work,
                            const Accept& accept) {
    const WorkerPool::Task task = [&](unsigned worker, int32_t item) {
        GlyphSlot& slot = slots_[item];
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
    for (int32_t first = 0; first < glyph_count;) {
        const int32_t count = read_batch(state, first);
        pool_.run(count, task);
        for (int32_t i = 0; i < count; ++i) {
            GlyphSlot& slot = slots_[i];
            progress.at_glyph(state.header.first_char + slot.glyph_index);
            if (slot.failure) {
                std::rethrow_exception(slot.failure);
            }
            accept(slot);
        }
        first += count;
    }
}

} // namespace quilmar
