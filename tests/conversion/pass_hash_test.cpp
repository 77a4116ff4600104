// The hash of the glyphs a pass reads is how the writing pass proves it
// read what the scanning pass read. The same font gives the same hash in
// every pass, whether the glyphs are decoded or done from what the pass
// holds; one byte changed in any glyph, at an item's start, inside it or
// at its end, gives another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/glyph_batches.hpp"
#include "conversion/glyph_reading.hpp"
#include "conversion/startup.hpp"
#include "support/font_frame.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

// 148 bytes a glyph: 28 glyphs to an item, 2.9 MB of glyph data, so the
// run takes threads wherever there are processors.
constexpr int GLYPHS = 20000;
constexpr int LINES = 48;

// The hashes of two passes over the font, as a conversion makes them: the
// first decodes every glyph, the second does every glyph from what it
// holds when `kept`.
std::vector<uint64_t> pass_hashes(const std::string& font, bool kept) {
    RunState state;
    EXPECT_TRUE(read_font_frame(state, font));
    GlyphBatches batches(state);
    SilentProgress progress;
    const GlyphBatches::Work work = [](unsigned, GlyphRoom&, GlyphSlot& slot) { slot.out_len = 0; };
    const GlyphBatches::KeptWork kept_work = [](unsigned, GlyphSlot& slot) {
        slot.out_len = 0;
        return true;
    };
    std::vector<uint64_t> hashes;
    seek_first_glyph(state);
    batches.run_pass(state, progress, work);
    hashes.push_back(batches.read_hash());
    seek_first_glyph(state);
    batches.run_pass(state, progress, work, {}, kept ? kept_work : GlyphBatches::KeptWork{});
    hashes.push_back(batches.read_hash());
    return hashes;
}

TEST(PassHash, IsTheSameForEveryPassAndChangesWithAnyByteOfAnyGlyph) {
    TempDir dir;
    const Bytes font = zigzag_font(GLYPHS, LINES);
    write_file(dir.file("in.font"), font);
    const std::vector<uint64_t> decoded = pass_hashes(dir.file("in.font"), false);
    const std::vector<uint64_t> kept = pass_hashes(dir.file("in.font"), true);
    EXPECT_EQ(decoded[0], decoded[1]);
    EXPECT_EQ(kept[0], decoded[0]);
    EXPECT_EQ(kept[1], decoded[0]);

    const toolkit::FontView view(font);
    struct Change {
        int glyph;
        int byte; // from the glyph's start; -1: its last
    };
    // An item's first, inner and last glyphs, and the font's last.
    const Change changes[] = {{0, 0}, {13, 70}, {27, -1}, {28, 0}, {1000, 5}, {GLYPHS - 1, -1}};
    for (const Change& change : changes) {
        SCOPED_TRACE("glyph " + std::to_string(change.glyph) + " byte " +
                     std::to_string(change.byte));
        const auto glyph = static_cast<size_t>(change.glyph);
        const uint32_t at =
            change.byte >= 0 ? view.offsets[glyph] + change.byte : view.offsets[glyph + 1] - 1;
        Bytes changed = font;
        changed[at] ^= 0x10;
        write_file(dir.file("changed.font"), changed);
        EXPECT_NE(pass_hashes(dir.file("changed.font"), false)[0], decoded[0]);
    }
}

} // namespace
} // namespace quilmar::test
