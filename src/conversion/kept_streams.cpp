#include "conversion/kept_streams.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "format/glyph_forms.hpp"
#include "platform/spare_memory.hpp"

namespace quilmar {
namespace {

// Every thread that keeps a stream clears the whole huge page of its
// piece, however little of it the thread then fills. A glyph's turned
// stream is longer than its coded bytes, by a third or so for long glyphs,
// several times over for short ones: where the font's coded bytes, shared
// by the threads, fill at least half a huge page each, the streams are
// kept in huge pages. In a smaller font, or with more threads, the pieces
// would mostly be cleared for nothing.
bool huge_pages_pay(uint64_t coded_bytes, unsigned threads) {
    return coded_bytes >= uint64_t{threads} * KEPT_PIECE_BYTES / 2;
}

// Small pages cost a fault each as a stream reaches them. A run of one or
// two threads still gains from keeping its streams in them; with more, the
// second decode and turn is shared so widely that it costs less than the
// faults, and the streams are not kept.
constexpr unsigned MOST_THREADS_KEEPING_IN_SMALL_PAGES = 2;

static_assert(KEPT_PIECE_BYTES >= GLYPH_BUFFER_SIZE, "a piece holds the longest stream");

} // namespace

void KeptStreams::prepare(int32_t glyph_count, uint64_t coded_bytes, unsigned threads) {
    // No font needs more than room for its every glyph, and for what the
    // threads leave unused at the ends of their pieces. Room that is not
    // touched takes no memory.
    const auto glyphs = static_cast<size_t>(std::max(glyph_count, 0));
    const bool huge_pages = huge_pages_pay(coded_bytes, threads);
    const bool keeping = huge_pages || threads <= MOST_THREADS_KEEPING_IN_SMALL_PAGES;
    budget_ =
        glyphs == 0 || !keeping
            ? 0
            : std::min(KEPT_BYTES, glyphs * GLYPH_BUFFER_SIZE + size_t{threads} * KEPT_PIECE_BYTES);
    pieces_taken_.store(0);
    bytes_.release();
    entries_ = nullptr;
    streams_ = nullptr;
    pieces_.reset();
    if (budget_ == 0) {
        return;
    }
    // The glyphs' entries lie in front of the streams, in the same mapping:
    // mapped, they are all none kept, and untouched pages take no memory.
    // The pieces begin on boundaries of huge pages, so that no two threads
    // share one.
    const size_t entry_bytes =
        (glyphs * sizeof(Entry) + KEPT_PIECE_BYTES - 1) / KEPT_PIECE_BYTES * KEPT_PIECE_BYTES;
    const bool kept = bytes_.allocate(
        entry_bytes + budget_, huge_pages ? MappedBlock::Pages::HUGE : MappedBlock::Pages::SMALL);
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
    streams_ = bytes_.data() + entry_bytes;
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
    return true;
}

void KeptStreams::keep(unsigned worker, int32_t glyph_index, const uint8_t* stream,
                       int32_t stream_len) {
    if (!entries_) {
        return; // a run that keeps nothing
    }
    Piece& piece = pieces_[worker];
    const auto len = static_cast<size_t>(stream_len);
    if (piece.end - piece.next < len &&
        (piece.spent || !take_piece(piece) || piece.end - piece.next < len)) {
        piece.spent = true;
        return;
    }
    std::memcpy(streams_ + piece.next, stream, len);
    entries_[static_cast<size_t>(glyph_index)] = {static_cast<uint32_t>(piece.next),
                                                  stream_len + 1};
    piece.next += len;
}

} // namespace quilmar
