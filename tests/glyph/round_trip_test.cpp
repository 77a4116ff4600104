// One glyph the way the driver carries it: coded bytes, decoded record,
// quarter turn, stream for the output grid, and the output's coded bytes
// decoded again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/rotation.hpp"
#include "glyph_test_support.hpp"

namespace quilmar {
namespace {

using test::Bytes;

// A complete prefix code over all byte values with codes of 5, 8 and 9
// bits (16 + 16 + 224 symbols), assigned in canonical order, so codes of
// different lengths cross byte boundaries.
test::Codebook mixed_codebook() {
    test::Codebook codes;
    unsigned code = 0;
    unsigned previous_length = 5;
    for (int symbol = 0; symbol < 256; ++symbol) {
        const unsigned length = symbol < 16 ? 5 : symbol < 32 ? 8 : 9;
        code <<= length - previous_length;
        previous_length = length;
        std::string bits;
        for (unsigned bit = length; bit-- > 0;) {
            bits += ((code >> bit) & 1) != 0 ? '1' : '0';
        }
        codes[static_cast<uint8_t>(symbol)] = bits;
        ++code;
    }
    return codes;
}

GlyphFormat turned(const GlyphFormat& format) {
    return {format.font_type, format.out_grid_width(), format.out_grid_height()};
}

struct Turned {
    Bytes record; // the turned record
    Bytes stream; // its stream for the output grid
};

// decode -> rotate -> encode, the input coded with `codes`.
Turned turn_glyph(const GlyphFormat& format, const test::Codebook& codes, const Bytes& stream,
                  int32_t glyph_index) {
    const test::Decoded decoded =
        test::decode(format, test::tree_for(codes), test::pack(codes, stream), glyph_index);
    if (decoded.length <= 0) {
        ADD_FAILURE() << "glyph does not decode";
        return {};
    }
    Turned result{decoded.record, Bytes(decoded.record.size())};
    rotate_glyph(format, result.record.data(), glyph_index);
    const int32_t length = encode_glyph(format, decoded.length, result.record.data(),
                                        result.stream.data(), glyph_index);
    result.stream.resize(static_cast<size_t>(length));
    return result;
}

struct GlyphCase {
    std::string name;
    GlyphFormat format;
    Bytes stream;
    int32_t glyph_index = 0;
};

TEST(GlyphRoundTrip, WorkedExampleThroughDecodeRotateEncode) {
    const Bytes bezier_turned = {0, 3, 4, 1, 0, 5, 1, 1, 0, 255};
    const std::vector<std::pair<GlyphCase, Bytes>> cases = {
        {{"linear", {FontType::FONT_LINEAR, 8, 6}, {3, 0, 1, 1, 3, 0, 0, 1, 0, 0}},
         {3, 0, 3, 4, 0, 5, 1, 0, 0, 0}},
        {{"bezier", {FontType::FONT_BEZIER, 8, 6}, {0, 1, 1, 1, 3, 0, 1, 0, 1, 255}},
         bezier_turned},
        {{"scrambled",
          {FontType::FONT_BEZIER_SCRAMBLED, 8, 6},
          {0, 1, 1, 1, 3, 0, 1, 0, 1, 255},
          40},
         bezier_turned},
    };
    for (const auto& [glyph, expected_stream] : cases) {
        const Turned result =
            turn_glyph(glyph.format, test::small_codebook(), glyph.stream, glyph.glyph_index);
        EXPECT_EQ(result.stream, expected_stream) << glyph.name;
    }
}

// Glyphs inside a 100 x 60 grid, each point a canonical delta.
std::vector<GlyphCase> glyphs() {
    const GlyphFormat linear{FontType::FONT_LINEAR, 100, 60};
    const GlyphFormat bezier{FontType::FONT_BEZIER, 100, 60};
    const GlyphFormat scrambled{FontType::FONT_BEZIER_SCRAMBLED, 100, 60};
    return {
        {"linear_two_contours", linear, {3, 0, 90, 5, 20, 0, 0, 50, 1, 0, 99, 59, 0, 0}},
        {"linear_empty", linear, {0, 0}},
        {"bezier_curve", bezier, {0, 10, 20, 1, 85, 0, 3, 0, 30, 55, 40, 60, 30, 255}},
        {"bezier_line_before_move", bezier, {1, 3, 4, 254, 0, 5, 5, 1, 99, 59, 255}},
        {"bezier_empty", bezier, {255}},
        {"scrambled_poly_line_curve",
         scrambled,
         {0, 10, 20, 2, 20, 0, 0, 20, 0, 0, 1, 80, 40, 254, 3, 5, 5, 5, 5, 5, 5, 255},
         41},
        {"scrambled_empty_poly", scrambled, {2, 0, 0, 255}, 16000},
        {"scrambled_empty", scrambled, {255}, 70000},
    };
}

// The stream written for the output grid, coded with another code, decodes
// there to exactly the turned record.
TEST(GlyphRoundTrip, EncodedStreamDecodesToTheTurnedRecordInTheOutputGrid) {
    const test::Codebook output_codes = mixed_codebook();
    for (const GlyphCase& glyph : glyphs()) {
        const Turned result =
            turn_glyph(glyph.format, test::byte_codebook(), glyph.stream, glyph.glyph_index);
        const test::Decoded again =
            test::decode(turned(glyph.format), test::tree_for(output_codes),
                         test::pack(output_codes, result.stream), glyph.glyph_index);
        EXPECT_EQ(again.length, static_cast<int32_t>(result.record.size())) << glyph.name;
        EXPECT_EQ(again.record, result.record) << glyph.name;
    }
}

TEST(GlyphRoundTrip, FourConversionsGiveBackTheStream) {
    for (const GlyphCase& glyph : glyphs()) {
        Bytes stream = glyph.stream;
        GlyphFormat format = glyph.format;
        for (int turn = 0; turn < 4; ++turn) {
            stream = turn_glyph(format, mixed_codebook(), stream, glyph.glyph_index).stream;
            format = turned(format);
        }
        EXPECT_EQ(stream, glyph.stream) << glyph.name;
    }
}

} // namespace
} // namespace quilmar
