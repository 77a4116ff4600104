// The turned streams of glyphs of the scanning pass, as many as a fixed
// budget holds: the writing pass codes these from here instead of decoding
// and turning them a second time. Each thread fills a piece of the budget
// of its own, and takes the next free piece once its own has no room for
// a stream, so that no two threads write to the same pages; the pieces are
// taken in the order the threads turn the glyphs, so a font's first glyphs
// are the ones kept. The pages are only touched as streams go in, so a
// small font pays for what it keeps and no more. With threads, the huge
// pages are faulted in a little ahead of the pieces taken, on a thread of
// their own, and a piece takes streams only once its pages are in: no
// thread clears a huge page while the run waits on it. Where the host is
// slow to give fresh pages, the streams that find their piece not yet in
// are turned again by the writing pass instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/fault_ahead.hpp"
#include "platform/large_blocks.hpp"

namespace quilmar {

// The budget holds the turned streams of every glyph of most fonts, so
// that a run that keeps them decodes each glyph once; a font at the format's limits (about
// 1 GiB of coded data) keeps its first 40 MiB. With the batches under
// way, the code and the tables, a run then stays below 64 MiB, threads and
// all.
inline constexpr size_t KEPT_BYTES = 40 * 1024 * 1024;
// A thread's piece of the budget. The threads' pieces share huge pages,
// so that what the threads leave unused at their pieces' ends, and the
// huge pages cleared for it, stay small however many threads there are.
inline constexpr size_t KEPT_PIECE_BYTES = 128 * 1024;
// How far ahead of the last piece taken the huge pages are faulted in.
inline constexpr size_t KEPT_FAULTED_AHEAD = 2 * HUGE_PAGE_BYTES;

class KeptStreams {
  public:
    struct Stream {
        const uint8_t* bytes = nullptr; // none kept
        int32_t len = 0;
    };

    // Room for the streams of a font of glyph_count glyphs, for a run of
    // `threads` threads; none kept yet. A font whose coded bytes fill half
    // a huge page keeps its streams in huge pages, any other in small
    // pages; with threads, a thread of its own faults the huge pages in
    // ahead. A budget that finds no memory is none: nothing is kept.
    void prepare(int32_t glyph_count, uint64_t coded_bytes, unsigned threads);

    // Keeps glyph k's stream, turned by thread `worker`, if the thread's
    // piece of the budget has room for it or a free piece is left. A
    // thread that finds none keeps nothing from then on, so that no later
    // stream of its own looks for room a longer one left; a stream whose
    // piece is not yet faulted in is not kept either, but the thread's
    // later ones may be. Any thread may keep streams, each glyph's once.
    // Returns where the stream is kept, nullptr when it is not.
    const uint8_t* keep(unsigned worker, int32_t glyph_index, const uint8_t* stream,
                        int32_t stream_len);

    // Where a thread alone turns its streams in place, one after the other,
    // at exactly the spots where keep would put them, so that keeping them
    // costs no copy. The cursor holds the free room of the thread's piece
    // itself, so that the turn's call between place_for and keep_placed
    // leaves little to load again; it gives no place in a run that faults
    // pages in ahead. While it lives, the thread keeps its streams through
    // it alone.
    class Cursor;

    // Glyph k's kept stream, if it has one. Only once no thread keeps any.
    // Inline: the writing pass looks up every glyph.
    Stream find(int32_t glyph_index) const {
        if (entries_ == nullptr) {
            return {};
        }
        const Entry& entry = entries_[static_cast<size_t>(glyph_index)];
        if (entry.len_and_one == 0) {
            return {};
        }
        return {streams_ + entry.start, entry.len_and_one - 1};
    }

    // No stream is kept from here on: no more pages are faulted in. The
    // pass goes on without waiting for a page being faulted in, which no
    // stream will use.
    void end_keeping() { fault_ahead_.stop_soon(); }

    // Gives the room back: nothing is kept from here on.
    void release() { prepare(0, 0, 1); }

  private:
    // All zero for a glyph with no kept stream.
    struct Entry {
        uint32_t start;
        int32_t len_and_one;
    };
    // Where thread t keeps its next stream, and where its piece ends; on a
    // cache line of its own.
    struct alignas(64) Piece {
        size_t next = 0;
        size_t end = 0;
        bool spent = false; // no free piece was left
    };
    // Makes a free piece the worker's own; false when none is left.
    bool take_piece(Piece& piece);
    // Glyph k's stream of stream_len bytes, at `start` in the streams.
    const uint8_t* enter(int32_t glyph_index, size_t start, int32_t stream_len) {
        entries_[static_cast<size_t>(glyph_index)] = {static_cast<uint32_t>(start), stream_len + 1};
        return streams_ + start;
    }

    MappedBlock bytes_;
    // Declared after the block, so that it stops before the block goes.
    FaultAhead fault_ahead_;
    bool faulting_ahead_ = false;
    Entry* entries_ = nullptr;   // in bytes_, one for each glyph
    uint8_t* streams_ = nullptr; // in bytes_, behind the entries
    std::unique_ptr<Piece[]> pieces_;
    size_t budget_ = 0;
    std::atomic<size_t> pieces_taken_ = 0;
    size_t entry_bytes_ = 0; // in front of the streams
};

class KeptStreams::Cursor {
  public:
    Cursor(KeptStreams& kept, unsigned worker) : kept_(kept), worker_(worker) { load(); }
    ~Cursor() { store(); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Where a stream of up to `most_len` bytes may be turned in place:
    // nullptr when the piece as it stands has no room for that much (keep
    // may still find room for the stream). Inline: a run of one thread
    // turns every glyph into it.
    uint8_t* place_for(int32_t most_len) const {
        return end_ - next_ >= most_len ? next_ : nullptr;
    }
    // Keeps glyph k's stream of stream_len bytes, which the thread has
    // turned at `place`, the place that place_for gave it last; returns it.
    const uint8_t* keep_placed(uint8_t* place, int32_t glyph_index, int32_t stream_len) {
        next_ = place + stream_len;
        return kept_.enter(glyph_index, static_cast<size_t>(place - kept_.streams_), stream_len);
    }
    // As KeptStreams::keep.
    const uint8_t* keep(int32_t glyph_index, const uint8_t* stream, int32_t stream_len) {
        store();
        const uint8_t* const kept = kept_.keep(worker_, glyph_index, stream, stream_len);
        load();
        return kept;
    }

  private:
    void load() {
        const Piece* const piece =
            kept_.entries_ != nullptr && !kept_.faulting_ahead_ ? &kept_.pieces_[worker_] : nullptr;
        next_ = piece != nullptr ? kept_.streams_ + piece->next : nullptr;
        end_ = piece != nullptr ? kept_.streams_ + piece->end : nullptr;
    }
    void store() {
        if (next_ != nullptr) {
            kept_.pieces_[worker_].next = static_cast<size_t>(next_ - kept_.streams_);
        }
    }

    KeptStreams& kept_;
    const unsigned worker_;
    uint8_t* next_ = nullptr;
    uint8_t* end_ = nullptr;
};

} // namespace quilmar
