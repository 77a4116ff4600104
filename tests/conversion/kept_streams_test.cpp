// What the scanning pass keeps for the writing pass: every stream it keeps
// comes back byte for byte under its own glyph, the budget is never passed,
// and once a stream did not fit none is kept after it, whatever the threads.
#include <gtest/gtest.h>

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

TEST(KeptStreams, KeepsInOrderUpToTheBudgetOfTheRun) {
    const struct {
        unsigned threads;
        size_t budget;
    } runs[] = {{1, KEPT_BYTES_ALONE}, {2, KEPT_BYTES_OF_TWO}, {3, 0}, {16, 0}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.threads);
        // Streams of about 13 KB: more than either budget holds.
        constexpr int32_t GLYPHS = 4000;
        KeptStreams kept;
        kept.prepare(GLYPHS, run.threads);
        size_t offered = 0;
        int32_t first_left_out = GLYPHS;
        for (int32_t k = 0; k < GLYPHS; ++k) {
            const std::vector<uint8_t> stream = stream_of(k);
            if (offered + stream.size() > run.budget && first_left_out == GLYPHS) {
                first_left_out = k;
            }
            offered += stream.size();
            kept.keep(k, stream.data(), static_cast<int32_t>(stream.size()));
        }
        std::vector<bool> is_kept(GLYPHS);
        const size_t bytes = expect_kept_intact(kept, GLYPHS, is_kept);
        EXPECT_LE(bytes, run.budget);
        // Glyph 7 * j + 6 is shorter than the one that first did not fit,
        // yet it is not kept either.
        for (int32_t k = 0; k < GLYPHS; ++k) {
            EXPECT_EQ(is_kept[static_cast<size_t>(k)], k < first_left_out) << k;
        }
    }
}

TEST(KeptStreams, ThreadsKeepTheirGlyphsSideBySide) {
    constexpr int32_t GLYPHS = 4000;
    constexpr unsigned THREADS = 8;
    KeptStreams kept;
    // The budget of a run of two threads, filled by eight.
    kept.prepare(GLYPHS, 2);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < THREADS; ++t) {
        threads.emplace_back([&kept, t] {
            for (auto k = static_cast<int32_t>(t); k < GLYPHS; k += THREADS) {
                const std::vector<uint8_t> stream = stream_of(k);
                kept.keep(k, stream.data(), static_cast<int32_t>(stream.size()));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<bool> is_kept(GLYPHS);
    const size_t bytes = expect_kept_intact(kept, GLYPHS, is_kept);
    EXPECT_LE(bytes, KEPT_BYTES_OF_TWO);
    // The budget is all but spent: what is left is less than one stream.
    EXPECT_GT(bytes + GLYPH_BUFFER_SIZE, KEPT_BYTES_OF_TWO);
}

} // namespace
} // namespace quilmar
