// The turned streams of glyphs of the scanning pass, as many as a fixed
// budget holds: the writing pass codes these from here instead of decoding
// and turning them a second time. The budget is filled in the order the
// threads turn the glyphs, so a font's first glyphs are the ones kept; its
// pages are only touched as streams go in, so a small font pays for what
// it keeps and no more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quilmar {

// The budget holds the turned streams of every glyph of most fonts, so that
// a run of one or two threads decodes each glyph once; a font at the
// format's limits (about 1 GiB of coded data) keeps its first 40 MiB. With
// the batches under way, the code and the tables, a run then stays below
// 64 MiB, threads and all. With more threads, keeping costs more than it
// saves: the turning is shared so widely that the writing pass waits on
// the calling thread's writes, not on the turning.
inline constexpr size_t KEPT_BYTES_ALONE = 40 * 1024 * 1024;
inline constexpr size_t KEPT_BYTES_OF_TWO = 40 * 1024 * 1024;

class KeptStreams {
  public:
    struct Stream {
        const uint8_t* bytes = nullptr; // none kept
        int32_t len = 0;
    };

    // Room for the streams of a font of glyph_count glyphs, for a run of
    // `threads` threads; none kept yet. A budget that finds no memory is
    // none: nothing is kept.
    void prepare(int32_t glyph_count, unsigned threads);

    // Keeps glyph k's stream if the budget still has room for it. Any
    // thread may keep streams, each glyph's once.
    void keep(int32_t glyph_index, const uint8_t* stream, int32_t stream_len);

    // Glyph k's kept stream, if it has one. Only once no thread keeps any.
    Stream find(int32_t glyph_index) const;

    // Gives the room back: nothing is kept from here on.
    void release() { prepare(0, 1); }

  private:
    struct Entry {
        uint32_t start = 0;
        int32_t len = -1; // none kept
    };
    std::unique_ptr<uint8_t[]> bytes_;
    std::unique_ptr<Entry[]> entries_;
    size_t budget_ = 0;
    std::atomic<size_t> used_ = 0;
};

} // namespace quilmar
