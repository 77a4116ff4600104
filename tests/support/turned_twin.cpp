#include "support/turned_twin.hpp"

#include <gtest/gtest.h>

#include "glyph/decoder.hpp"
#include "glyph/turn_stepwise.hpp"

namespace quilmar::test {
namespace {

// FontView::record into a buffer of GLYPH_BUFFER_SIZE bytes that lives
// across glyphs, so that fonts of tens of thousands of glyphs are checked
// without a fresh buffer per glyph. Returns the decoded glyph, empty when it
// does not decode.
Bytes decoded(const FontView& font, int32_t glyph_index, Bytes& buffer) {
    if (!font.coded_bytes_found(glyph_index)) {
        return {};
    }
    const Bytes coded = font.coded_bytes(glyph_index);
    const uint8_t nothing = 0;
    const int32_t n = decode_glyph(font.header.grid_width, font.header.grid_height, font.tree,
                                   coded.empty() ? &nothing : coded.data(), buffer.data(),
                                   static_cast<uint16_t>(coded.size()), GLYPH_BUFFER_SIZE,
                                   glyph_index, font.header.font_type);
    return Bytes(buffer.begin(), buffer.begin() + n);
}

} // namespace

void expect_turned_twin(const FontView& in, const FontView& out) {
    EXPECT_EQ(out.header.font_type, in.header.font_type);
    EXPECT_EQ(out.header.first_char, in.header.first_char);
    EXPECT_EQ(out.header.last_char, in.header.last_char);
    EXPECT_EQ(out.header.grid_width, in.header.grid_height);
    EXPECT_EQ(out.header.grid_height, in.header.grid_width);
    ASSERT_EQ(out.offsets.size(), in.offsets.size());
    EXPECT_EQ(out.offsets.front(), out.tree_end());
    EXPECT_EQ(out.offsets.back(), out.file_size());
    uint32_t turned_sum = 0;
    Bytes buffer(GLYPH_BUFFER_SIZE);
    for (int32_t k = 0; k < in.header.glyph_count(); ++k) {
        EXPECT_LE(out.offsets[static_cast<size_t>(k)], out.offsets[static_cast<size_t>(k) + 1]);
        Bytes turned = decoded(in, k, buffer);
        ASSERT_FALSE(turned.empty()) << "input glyph " << k;
        turn_record(in.format(), turned.data(), k);
        // One failure is enough to see what went wrong in a font of many glyphs.
        ASSERT_EQ(decoded(out, k, buffer), turned) << "glyph " << k;
        for (uint8_t byte : turned) {
            turned_sum += byte;
        }
    }
    EXPECT_EQ(out.tree.checksum(), turned_sum & CHECKSUM_MASK);
}

} // namespace quilmar::test
