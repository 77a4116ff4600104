#include "conversion/kept_streams.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "format/glyph_forms.hpp"
#include "platform/spare_memory.hpp"

namespace quilmar {

void KeptStreams::prepare(int32_t glyph_count, unsigned threads) {
    budget_ = threads == 1 ? KEPT_BYTES_ALONE : threads == 2 ? KEPT_BYTES_OF_TWO : 0;
    // No font needs more than room for its every glyph.
    budget_ = std::min(budget_, static_cast<size_t>(std::max(glyph_count, 0)) * GLYPH_BUFFER_SIZE);
    used_.store(0);
    bytes_.reset();
    entries_.reset();
    if (budget_ == 0) {
        return;
    }
    // Left uninitialised, so that untouched pages take no memory.
    bytes_.reset(new (std::nothrow) uint8_t[budget_]);
    entries_.reset(new (std::nothrow) Entry[static_cast<size_t>(glyph_count)]);
    // Without the memory, or without room beside it for the rest of the
    // run, nothing is kept: the writing pass turns every glyph again.
    if (!bytes_ || !entries_ || !SpareMemory().held()) {
        budget_ = 0;
        bytes_.reset();
        entries_.reset();
    }
}

void KeptStreams::keep(int32_t glyph_index, const uint8_t* stream, int32_t stream_len) {
    if (!entries_) {
        return; // a run that keeps nothing
    }
    const auto len = static_cast<size_t>(stream_len);
    // A stream that does not fit still counts: the budget is then spent for
    // good, and no later stream looks for room a longer one left.
    const size_t start = used_.fetch_add(len);
    if (start + len > budget_) {
        return;
    }
    std::memcpy(bytes_.get() + start, stream, len);
    entries_[static_cast<size_t>(glyph_index)] = {static_cast<uint32_t>(start), stream_len};
}

KeptStreams::Stream KeptStreams::find(int32_t glyph_index) const {
    if (!entries_) {
        return {};
    }
    const Entry& entry = entries_[static_cast<size_t>(glyph_index)];
    if (entry.len < 0) {
        return {};
    }
    return {bytes_.get() + entry.start, entry.len};
}

} // namespace quilmar
