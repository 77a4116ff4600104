#include "conversion/kept_streams.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "format/glyph_forms.hpp"
#include "platform/spare_memory.hpp"

namespace quilmar {
namespace {

// A huge page is cleared whole however little of it is filled: where the
// font's coded bytes fill at least half of one (a glyph's turned stream
// is longer than its coded bytes, by a third or so for long glyphs,
// several times over for short ones), the streams are kept in huge pages,
// one fault for 2 MiB instead of 512; in a smaller font they would mostly
// be cleared for nothing.
bool huge_pages_pay(uint64_t coded_bytes) {
    return coded_bytes >= HUGE_PAGE_BYTES / 2;
}

static_assert(KEPT_PIECE_BYTES >= GLYPH_BUFFER_SIZE, "a piece holds the longest stream");

} // namespace

void KeptStreams::prepare(int32_t glyph_count, uint64_t coded_bytes, unsigned threads) {
    // No font needs more than room for its every glyph, and for what the
    // threads leave unused at the ends of their pieces. Room that is not
    // touched takes no memory.
    const auto glyphs = static_cast<size_t>(std::max(glyph_count, 0));
    const bool huge_pages = huge_pages_pay(coded_bytes);
    budget_ =
        glyphs == 0
            ? 0
            : std::min(KEPT_BYTES, glyphs * GLYPH_BUFFER_SIZE + size_t{threads} * KEPT_PIECE_BYTES);
    pieces_taken_.store(0);
    fault_ahead_.stop();
    faulting_ahead_ = false;
    bytes_.release();
    entries_ = nullptr;
    streams_ = nullptr;
    pieces_.reset();
    if (budget_ == 0) {
        return;
    }
    // The glyphs' entries lie in front of the streams, in the same mapping:
    // mapped, they are all none kept, and untouched pages take no memory.
    // The pieces begin on their own cache lines and pages.
    entry_bytes_ =
        (glyphs * sizeof(Entry) + KEPT_PIECE_BYTES - 1) / KEPT_PIECE_BYTES * KEPT_PIECE_BYTES;
    const bool kept = bytes_.allocate(
        entry_bytes_ + budget_, huge_pages ? MappedBlock::Pages::HUGE : MappedBlock::Pages::SMALL);
    pieces_.reset(new (std::nothrow) Piece[threads]);
    // Without the memory, or without room beside it for the rest of the
    // run, nothing is kept: the writing pass turns every glyph again.
    if (!kept || !pieces_ || !SpareMemory().held()) {
        budget_ = 0;
        bytes_.release();
        pieces_.reset();
        return;
    }
    entries_ = reinterpret_cast<Entry*>(bytes_.data());
    streams_ = bytes_.data() + entry_bytes_;
    // A run of one thread has nothing to gain from another: the clearing
    // would take the same processor.
    if (huge_pages && threads > 1) {
        faulting_ahead_ = true;
        fault_ahead_.start(bytes_.data(), bytes_.size(), HUGE_PAGE_BYTES, KEPT_FAULTED_AHEAD);
    }
}

// The budget's last piece may be shorter than the others.
bool KeptStreams::take_piece(Piece& piece) {
    const size_t start = pieces_taken_.fetch_add(1) * KEPT_PIECE_BYTES;
    if (start >= budget_) {
        piece.spent = true;
        return false;
    }
    piece.next = start;
    piece.end = std::min(start + KEPT_PIECE_BYTES, budget_);
    fault_ahead_.reached(entry_bytes_ + piece.end);
    return true;
}

const uint8_t* KeptStreams::keep(unsigned worker, int32_t glyph_index, const uint8_t* stream,
                                 int32_t stream_len) {
    if (!entries_) {
        return nullptr; // a run that keeps nothing
    }
    Piece& piece = pieces_[worker];
    const auto len = static_cast<size_t>(stream_len);
    if (piece.end - piece.next < len &&
        (piece.spent || !take_piece(piece) || piece.end - piece.next < len)) {
        piece.spent = true;
        return nullptr;
    }
    if (faulting_ahead_ && entry_bytes_ + piece.end > fault_ahead_.faulted()) {
        return nullptr;
    }
    const size_t start = piece.next;
    std::memcpy(streams_ + start, stream, len);
    piece.next = start + len;
    return enter(glyph_index, start, stream_len);
}

} // namespace quilmar
