// What the scanning pass keeps for the writing pass: every stream it keeps
// comes back byte for byte under its own glyph, the budget is never passed
// and all but spent, and once a stream of a thread did not fit none of its
// later ones is kept, whatever the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conversion/kept_streams.hpp"
#include "format/glyph_forms.hpp"

namespace quilmar {
namespace {

// Glyph k's stream: its length and bytes depend on k.
std::vector<uint8_t> stream_of(int32_t k) {
    std::vector<uint8_t> stream(GLYPH_BUFFER_SIZE - static_cast<size_t>(k % 7) * 1000);
    for (size_t i = 0; i < stream.size(); ++i) {
        stream[i] = static_cast<uint8_t>(k * 31 + static_cast<int32_t>(i));
    }
    return stream;
}

// The glyphs kept, checked byte for byte; their bytes in all.
size_t expect_kept_intact(const KeptStreams& kept, int32_t glyphs, std::vector<bool>& is_kept) {
    size_t bytes = 0;
    for (int32_t k = 0; k < glyphs; ++k) {
        const KeptStreams::Stream found = kept.find(k);
        is_kept[static_cast<size_t>(k)] = found.bytes != nullptr;
        if (found.bytes != nullptr) {
            const std::vector<uint8_t> expected = stream_of(k);
            EXPECT_EQ(std::vector<uint8_t>(found.bytes, found.bytes + found.len), expected) << k;
            bytes += expected.size();
        }
    }
    return bytes;
}

// Room lost to streams that did not fit where a thread's piece ends: less
// than one stream for each piece.
// The coded bytes of a font at the format's limits.
constexpr uint64_t A_LARGE_FONT = uint64_t{65536} * GLYPH_BUFFER_SIZE;

constexpr size_t MOST_LEFT_UNUSED = (KEPT_BYTES / KEPT_PIECE_BYTES) * GLYPH_BUFFER_SIZE;

// Small pages, with no thread that faults them in ahead.
constexpr uint64_t A_SMALL_FONT = 4096;

TEST(KeptStreams, KeepsTheFirstGlyphsUpToTheBudgetWhateverTheThreadsOfTheRun) {
    const struct {
        uint64_t coded_bytes;
        unsigned threads;
    } runs[] = {{A_LARGE_FONT, 1}, {A_SMALL_FONT, 1}, {A_SMALL_FONT, 2}, {A_SMALL_FONT, 16}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::to_string(run.coded_bytes) + " bytes, threads " +
                     std::to_string(run.threads));
        // Streams of about 13 KB: more than the budget holds.
        constexpr int32_t GLYPHS = 4000;
        KeptStreams kept;
        kept.prepare(GLYPHS, run.coded_bytes, run.threads);
        for (int32_t k = 0; k < GLYPHS; ++k) {
            const std::vector<uint8_t> stream = stream_of(k);
            kept.keep(0, k, stream.data(), static_cast<int32_t>(stream.size()));
        }
        std::vector<bool> is_kept(GLYPHS);
        const size_t bytes = expect_kept_intact(kept, GLYPHS, is_kept);
        EXPECT_LE(bytes, KEPT_BYTES);
        EXPECT_GT(bytes + MOST_LEFT_UNUSED, KEPT_BYTES);
        // Once a stream did not fit, no later one is kept, not even the
        // shorter glyph 7 * j + 6.
        const auto first_left_out = std::find(is_kept.begin(), is_kept.end(), false);
        EXPECT_EQ(std::find(first_left_out, is_kept.end(), true), is_kept.end());
    }
}

// A stream written where a cursor's place_for says and kept there is kept
// as keep would keep it: glyph for glyph the same streams come back,
// whichever of the two took each, and whether they are kept through the
// cursor or after it, in small pages and in huge ones, up to the budget's
// end and beyond.
TEST(KeptStreams, StreamsWrittenInPlaceAreKeptAsCopiesWouldBe) {
    for (const uint64_t coded_bytes : {A_SMALL_FONT, A_LARGE_FONT}) {
        SCOPED_TRACE(coded_bytes);
        constexpr int32_t GLYPHS = 4000;
        KeptStreams copied;
        KeptStreams in_place;
        copied.prepare(GLYPHS, coded_bytes, 1);
        in_place.prepare(GLYPHS, coded_bytes, 1);
        int32_t placed = 0;
        // The first half through a cursor, the rest after it is gone.
        auto cursor = std::make_unique<KeptStreams::Cursor>(in_place, 0);
        for (int32_t k = 0; k < GLYPHS; ++k) {
            const std::vector<uint8_t> stream = stream_of(k);
            const auto len = static_cast<int32_t>(stream.size());
            copied.keep(0, k, stream.data(), len);
            if (k == GLYPHS / 2) {
                cursor.reset();
            }
            if (cursor == nullptr) {
                in_place.keep(0, k, stream.data(), len);
                continue;
            }
            // Every other glyph asks for room for the longest stream.
            uint8_t* const place = cursor->place_for(k % 2 == 0 ? len : GLYPH_BUFFER_SIZE);
            if (place != nullptr) {
                std::copy(stream.begin(), stream.end(), place);
                EXPECT_EQ(cursor->keep_placed(place, k, len), place);
                ++placed;
            } else {
                cursor->keep(k, stream.data(), len);
            }
        }
        std::vector<bool> kept_copied(GLYPHS);
        std::vector<bool> kept_in_place(GLYPHS);
        const size_t bytes = expect_kept_intact(copied, GLYPHS, kept_copied);
        EXPECT_EQ(expect_kept_intact(in_place, GLYPHS, kept_in_place), bytes);
        EXPECT_EQ(kept_in_place, kept_copied);
        EXPECT_GT(placed, GLYPHS / 4);
        EXPECT_GT(bytes + MOST_LEFT_UNUSED, KEPT_BYTES);
    }
}

// Kept in small pages or, by one thread, in huge ones, the font's every
// glyph comes back.
TEST(KeptStreams, KeepsEveryGlyphOfAFontWithinTheBudgetWhateverItsPages) {
    const struct {
        uint64_t coded_bytes;
        unsigned threads;
    } runs[] = {
        {4096, 1}, {4096, 2}, {4096, 3}, {HUGE_PAGE_BYTES / 2 - 1, 3}, {HUGE_PAGE_BYTES / 2, 1}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::to_string(run.coded_bytes) + " bytes, threads " +
                     std::to_string(run.threads));
        constexpr int32_t GLYPHS = 300;
        KeptStreams kept;
        kept.prepare(GLYPHS, run.coded_bytes, run.threads);
        for (int32_t k = 0; k < GLYPHS; ++k) {
            const std::vector<uint8_t> stream = stream_of(k);
            kept.keep(static_cast<unsigned>(k) % run.threads, k, stream.data(),
                      static_cast<int32_t>(stream.size()));
        }
        std::vector<bool> is_kept(GLYPHS);
        expect_kept_intact(kept, GLYPHS, is_kept);
        EXPECT_EQ(std::count(is_kept.begin(), is_kept.end(), true), GLYPHS);
    }
}

// With threads, a stream goes only into pages faulted in ahead: one that
// comes before its pages is left out, and the thread goes on keeping once
// they are in. Given the time, the budget is all but spent, which it
// would not be unless the pages came in ahead of the pieces the thread
// takes.
TEST(KeptStreams, WithThreadsKeepsStreamsOncePagesAreFaultedInAhead) {
    constexpr int32_t GLYPHS = 20000;
    KeptStreams kept;
    kept.prepare(GLYPHS, A_LARGE_FONT, 16);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    size_t bytes_kept = 0;
    for (int32_t k = 0; k < GLYPHS && bytes_kept + MOST_LEFT_UNUSED <= KEPT_BYTES; ++k) {
        const std::vector<uint8_t> stream = stream_of(k);
        kept.keep(0, k, stream.data(), static_cast<int32_t>(stream.size()));
        if (kept.find(k).bytes != nullptr) {
            bytes_kept += stream.size();
        } else if (std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<bool> is_kept(GLYPHS);
    const size_t bytes = expect_kept_intact(kept, GLYPHS, is_kept);
    EXPECT_LE(bytes, KEPT_BYTES);
    EXPECT_GT(bytes + MOST_LEFT_UNUSED, KEPT_BYTES);
}

// Threads keep side by side, each into its own pieces: in small pages
// they spend the budget, and in huge pages faulted in ahead of them as
// they go, every stream they keep comes back whole.
TEST(KeptStreams, ThreadsKeepTheirGlyphsSideBySide) {
    for (const uint64_t coded_bytes : {A_SMALL_FONT, A_LARGE_FONT}) {
        SCOPED_TRACE(coded_bytes);
        constexpr int32_t GLYPHS = 4000;
        constexpr unsigned THREADS = 8;
        KeptStreams kept;
        kept.prepare(GLYPHS, coded_bytes, THREADS);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < THREADS; ++t) {
            threads.emplace_back([&kept, t] {
                for (auto k = static_cast<int32_t>(t); k < GLYPHS; k += THREADS) {
                    const std::vector<uint8_t> stream = stream_of(k);
                    kept.keep(t, k, stream.data(), static_cast<int32_t>(stream.size()));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::vector<bool> is_kept(GLYPHS);
        const size_t bytes = expect_kept_intact(kept, GLYPHS, is_kept);
        EXPECT_LE(bytes, KEPT_BYTES);
        // The budget is all but spent: a thread whose glyphs ran out may
        // have left the end of its last piece unused.
        if (coded_bytes == A_SMALL_FONT) {
            EXPECT_GT(bytes + MOST_LEFT_UNUSED + THREADS * KEPT_PIECE_BYTES, KEPT_BYTES);
        }
    }
}

} // namespace
} // namespace quilmar
