// What the scanning pass hands to the code: the count of every turned byte
// and both checksums, exactly as the glyphs turned one by one give them, on
// one processor (where the turned streams go straight into what the pass
// keeps, counted a run at a time, in pairs for a font of a megabyte or
// more and byte by byte below) and on all of them; and every glyph kept
// comes back as its turned record.
#include <gtest/gtest.h>

#include <sched.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/glyph_batches.hpp"
#include "conversion/scanning_pass.hpp"
#include "glyph/byte_sum.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/turn_stepwise.hpp"
#include "support/font_frame.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;
using toolkit::FontView;

struct Expected {
    ByteCounts counts{};
    uint32_t input_sum = 0;
    uint32_t output_sum = 0;
    std::vector<Bytes> turned;
};

// Each glyph decoded, turned step by step and encoded on its own; the sums
// are of its record before and after the turn, the counts of its turned
// stream.
Expected turned_one_by_one(const FontView& font) {
    Expected expected;
    Bytes record(GLYPH_BUFFER_SIZE);
    Bytes stream(GLYPH_BUFFER_SIZE);
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        const Bytes coded = font.coded_bytes(k);
        const int32_t n = decode_glyph(
            font.header.grid_width, font.header.grid_height, font.tree, coded.data(), record.data(),
            static_cast<uint16_t>(coded.size()), GLYPH_BUFFER_SIZE, k, font.header.font_type);
        EXPECT_GT(n, 0) << "glyph " << k;
        expected.input_sum += byte_sum(record.data(), n);
        turn_record(font.format(), record.data(), k);
        expected.output_sum += byte_sum(record.data(), n);
        const int32_t len = encode_glyph(font.format(), n, record.data(), stream.data(), k);
        expected.turned.emplace_back(stream.begin(), stream.begin() + len);
        for (const uint8_t byte : expected.turned.back()) {
            ++expected.counts[byte];
        }
    }
    return expected;
}

// Holds the test's thread, and the threads it starts, to processor 0 while
// it lives; the glyph loop takes one thread per usable processor.
class OnOneProcessor {
  public:
    OnOneProcessor() {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    OnOneProcessor(const OnOneProcessor&) = delete;
    OnOneProcessor& operator=(const OnOneProcessor&) = delete;
    ~OnOneProcessor() { sched_setaffinity(0, sizeof before_, &before_); }

  private:
    cpu_set_t before_;
};

TEST(ScanTotals, CountEveryTurnedByteAndSumBothRecordsWhateverTheThreads) {
    struct Case {
        const char* name;
        int glyphs;
        int lines;
        bool one_processor;
    };
    // 2.8 MB of glyph data, counted in pairs by a thread alone; 44 KB,
    // counted byte by byte; glyphs of 148 bytes, many to a run of kept
    // streams.
    const Case cases[] = {{"2000 long glyphs alone", 2000, 450, true},
                          {"300 short glyphs alone", 300, 48, true},
                          {"20000 short glyphs alone", 20000, 48, true},
                          {"2000 long glyphs on every processor", 2000, 450, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bytes font = zigzag_font(c.glyphs, c.lines);
        write_file(dir.file("in.font"), font);
        const Expected expected = turned_one_by_one(FontView(font));

        RunState state;
        ASSERT_TRUE(read_font_frame(state, dir.file("in.font")));
        std::unique_ptr<OnOneProcessor> alone;
        if (c.one_processor) {
            alone = std::make_unique<OnOneProcessor>();
        }
        GlyphBatches batches(state);
        if (c.one_processor) {
            ASSERT_EQ(batches.threads(), 1u);
        }
        SilentProgress progress;
        run_scanning_pass(state, batches, progress);
        alone.reset();

        for (size_t b = 0; b < 256; ++b) {
            EXPECT_EQ(state.byte_counts[b], expected.counts[b]) << "byte " << b;
        }
        EXPECT_EQ(state.input_checksum, expected.input_sum);
        EXPECT_EQ(state.output_checksum, expected.output_sum);
        int32_t kept = 0;
        for (int32_t k = 0; k < c.glyphs; ++k) {
            const KeptStreams::Stream stream = state.kept_streams.find(k);
            if (stream.bytes != nullptr) {
                ++kept;
                ASSERT_EQ(Bytes(stream.bytes, stream.bytes + stream.len),
                          expected.turned[static_cast<size_t>(k)])
                    << "glyph " << k;
            }
        }
        // The budget holds every stream of these fonts; with threads, a
        // stream whose pages were not yet faulted in is left to the
        // writing pass.
        if (c.one_processor) {
            EXPECT_EQ(kept, c.glyphs);
        }
    }
}

} // namespace
} // namespace quilmar::test
