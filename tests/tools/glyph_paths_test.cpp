// Glyph paths through a font type's record, the conversion's encoder and
// decoder, and back: what the importer writes is what the sheet draws.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "glyph/decoder.hpp"
#include "toolkit/char_range.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/path_commands.hpp"

namespace quilmar::test {
namespace {

using toolkit::GlyphPaths;
using toolkit::Path;
using toolkit::Segment;

Segment line(int x, int y) {
    return {false, {}, {}, {x, y}};
}
Segment curve(int x1, int y1, int x2, int y2, int x, int y) {
    return {true, {x1, y1}, {x2, y2}, {x, y}};
}

std::string text(const GlyphPaths& paths) {
    std::ostringstream out;
    const auto point = [&out](toolkit::Point p) { out << ' ' << p.x << ',' << p.y; };
    for (const Path& path : paths) {
        out << 'M';
        point(path.start);
        for (const Segment& segment : path.segments) {
            out << (segment.curve ? " C" : " L");
            if (segment.curve) {
                point(segment.control1);
                point(segment.control2);
            }
            point(segment.end);
        }
        out << ';';
    }
    return out.str();
}

GlyphPaths through_the_format(const GlyphFormat& format, const GlyphPaths& paths,
                              int32_t glyph_index) {
    const auto stream = toolkit::stream_of_record(
        format, toolkit::record_of_paths(format, paths, glyph_index), glyph_index);
    std::vector<uint8_t> record(GLYPH_BUFFER_SIZE);
    const int32_t length =
        decode_glyph(format.grid_width, format.grid_height, toolkit::identity_code_tree(),
                     stream.data(), record.data(), static_cast<uint16_t>(stream.size()),
                     GLYPH_BUFFER_SIZE, glyph_index, format.font_type);
    EXPECT_GT(length, 0);
    record.resize(static_cast<size_t>(length));
    return toolkit::paths_of_record(format, record, glyph_index);
}

// Closed and open paths, steps that wrap around the grid (60 to 2 in a grid
// 64 wide), and in the Bezier types curves between runs of lines, which the
// scrambled type writes as polygons.
TEST(GlyphPaths, ComeBackFromEveryFontType) {
    const GlyphPaths lines = {
        {{60, 1}, {line(2, 1), line(2, 30), line(60, 30), line(60, 1)}},
        {{5, 5}, {line(6, 40)}},
        {{0, 0}, {line(63, 47), line(0, 47)}},
    };
    const GlyphPaths mixed = {
        {{60, 1},
         {line(2, 1), line(2, 30), curve(2, 40, 30, 47, 60, 40), line(60, 20), line(61, 10),
          curve(61, 1, 61, 1, 60, 1)}},
        {{5, 5}, {line(6, 40), curve(7, 41, 8, 42, 9, 43)}},
        {{30, 30}, {curve(31, 31, 30, 30, 30, 30)}},
    };
    const struct {
        FontType font_type;
        const GlyphPaths& paths;
    } cases[] = {
        {FONT_LINEAR, lines},           {FONT_BEZIER, lines},           {FONT_BEZIER, mixed},
        {FONT_BEZIER_SCRAMBLED, lines}, {FONT_BEZIER_SCRAMBLED, mixed},
    };
    for (const auto& c : cases) {
        for (int32_t glyph_index : {0, 7, 400}) {
            const GlyphFormat format{c.font_type, 64, 48};
            EXPECT_EQ(text(through_the_format(format, c.paths, glyph_index)), text(c.paths))
                << "type " << int(c.font_type) << ", glyph " << glyph_index;
        }
    }
}

TEST(GlyphPaths, RefuseWhatTheTypeCannotCarry) {
    const GlyphPaths curved = {{{1, 1}, {curve(2, 2, 3, 3, 4, 1)}}};
    const GlyphPaths repeated = {{{1, 1}, {line(5, 1), line(5, 1), line(1, 1)}}};
    const GlyphPaths outside = {{{1, 1}, {line(64, 1)}}};
    EXPECT_THROW(toolkit::record_of_paths({FONT_LINEAR, 64, 48}, curved, 0), std::invalid_argument);
    EXPECT_THROW(toolkit::record_of_paths({FONT_BEZIER_SCRAMBLED, 64, 48}, repeated, 0),
                 std::invalid_argument);
    EXPECT_THROW(toolkit::record_of_paths({FONT_BEZIER, 64, 48}, outside, 0),
                 std::invalid_argument);
}

TEST(CharRange, ReadsDecimalAndHexRanges) {
    const struct {
        const char* text;
        bool valid;
        int32_t first;
        int32_t last;
    } cases[] = {
        {"32-126", true, 32, 126}, {"0x30-0x39", true, 0x30, 0x39},
        {"65", true, 65, 65},      {"0X41-0x5A", true, 0x41, 0x5a},
        {"0-0", true, 0, 0},       {"", false, 0, 0},
        {"-", false, 0, 0},        {"5-", false, 0, 0},
        {"-5", false, 0, 0},       {"a-b", false, 0, 0},
        {"126-32", false, 0, 0},   {"0x-1", false, 0, 0},
        {"1-2-3", false, 0, 0},    {" 1-2", false, 0, 0},
        {"99999999", false, 0, 0}, {"'A'-'Z'", true, 65, 90},
    };
    for (const auto& c : cases) {
        const auto range = toolkit::parse_char_range(c.text);
        ASSERT_EQ(range.has_value(), c.valid) << c.text;
        if (range) {
            EXPECT_EQ(range->first, c.first) << c.text;
            EXPECT_EQ(range->last, c.last) << c.text;
        }
    }
}

// A quoted character is strict UTF-8: no overlong 'A', no surrogate half,
// no five-byte form, nothing cut short.
TEST(CharRange, TakesQuotedCharactersInStrictUtf8Only) {
    const struct {
        const char* text;
        std::optional<int32_t> code;
    } cases[] = {
        {"'\xC3\xA9'", 233},
        {"'\xF0\x9D\x84\x9E'", 0x1D11E},
        {"'\xC1\x81'", std::nullopt},
        {"'\xED\xA0\x80'", std::nullopt},
        {"'\xF8\x88\x80\x80\x80'", std::nullopt},
        {"'\xC3'", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto range = toolkit::parse_char_range(c.text);
        ASSERT_EQ(range.has_value(), c.code.has_value()) << c.text;
        if (range) {
            EXPECT_EQ(range->first, *c.code);
            EXPECT_EQ(range->last, *c.code);
        }
    }
}

} // namespace
} // namespace quilmar::test
