// Glyph paths through a font type's record, the conversion's encoder and
// decoder, and back: what the importer writes is what the sheet draws.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "glyph/decoder.hpp"
#include "toolkit/char_range.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/path_commands.hpp"

namespace quilmar::test {
namespace {

using toolkit::GlyphPaths;
using toolkit::Path;
using toolkit::Segment;

// Sends glyph paths through a font type's record, the encoded stream and the decoder, then
// compares what comes back with what went in. Small builders make the segments, and both sides of
// the comparison are flattened to text, so a mismatch prints as readable coordinates. The later
// tests turn to character codes: they parse single codes, ranges and lists, and check the labels
// shown for characters. There the parser's result is reduced to plain pairs, with its error looked
// at separately.
Segment line(int x, int y) {
    return {false, {}, {}, {x, y}};
}
// The arguments follow the order of Segment's fields: both control points, then the end. The
// leading true is what makes text() print the control points.
Segment curve(int x1, int y1, int x2, int y2, int x, int y) {
    return {true, {x1, y1}, {x2, y2}, {x, y}};
}

// A path from (5, 5) with one line to (6, 40) becomes "M 5,5 L 6,40;". Control points are written
// for curves only, so whatever a line holds in those fields cannot make two paths differ.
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

// The way out is paths, record, stream; the way back is decoder, record, paths. Format and glyph
// index have to be the same in each step, and the stream is decoded with the identity code tree.
GlyphPaths through_the_format(const GlyphFormat& format, const GlyphPaths& paths,
                              int32_t glyph_index) {
    const auto stream = toolkit::stream_of_record(
        format, toolkit::record_of_paths(format, paths, glyph_index), glyph_index);
    // The decoder is told it may write GLYPH_BUFFER_SIZE bytes, so the vector has to be that large
    // before the call. It is cut to the decoded length afterwards, or paths_of_record would be
    // handed the unused tail as well.
    std::vector<uint8_t> record(GLYPH_BUFFER_SIZE);
    const int32_t length =
        decode_glyph(format.grid_width, format.grid_height, toolkit::identity_code_tree(),
                     stream.data(), record.data(), static_cast<uint16_t>(stream.size()),
                     GLYPH_BUFFER_SIZE, glyph_index, format.font_type);
    // An ASSERT cannot stand here, since it returns without a value and this function has to
    // return paths.
    EXPECT_GT(length, 0);
    record.resize(static_cast<size_t>(length));
    return toolkit::paths_of_record(format, record, glyph_index);
}

// Closed and open paths, steps that wrap around the grid (60 to 2 in a grid
// 64 wide), and in the Bezier types curves between runs of lines, which the
// scrambled type writes as polygons.
TEST(GlyphPaths, ComeBackFromEveryFontType) {
    // The first path ends on its start and is closed; the other two stay open. The third reaches
    // (63, 47), the last point of the 64 x 48 grid.
    const GlyphPaths lines = {
        {{60, 1}, {line(2, 1), line(2, 30), line(60, 30), line(60, 1)}},
        {{5, 5}, {line(6, 40)}},
        {{0, 0}, {line(63, 47), line(0, 47)}},
    };
    // These cover the awkward curves: one whose two control points coincide at (61, 1), and a path
    // made of a single curve that ends where it starts.
    const GlyphPaths mixed = {
        {{60, 1},
         {line(2, 1), line(2, 30), curve(2, 40, 30, 47, 60, 40), line(60, 20), line(61, 10),
          curve(61, 1, 61, 1, 60, 1)}},
        {{5, 5}, {line(6, 40), curve(7, 41, 8, 42, 9, 43)}},
        {{30, 30}, {curve(31, 31, 30, 30, 30, 30)}},
    };
    // The linear type is paired with lines only, because it refuses curves, as the next test
    // shows. The cases refer to the paths above without copying them.
    const struct {
        FontType font_type;
        const GlyphPaths& paths;
    } cases[] = {
        {FontType::FONT_LINEAR, lines},           {FontType::FONT_BEZIER, lines},
        {FontType::FONT_BEZIER, mixed},           {FontType::FONT_BEZIER_SCRAMBLED, lines},
        {FontType::FONT_BEZIER_SCRAMBLED, mixed},
    };
    for (const auto& c : cases) {
        // Each case runs at three indexes, since the index is an input to both directions of the
        // conversion; 400 is more than one byte can hold.
        for (int32_t glyph_index : {0, 7, 400}) {
            const GlyphFormat format{c.font_type, 64, 48};
            EXPECT_EQ(text(through_the_format(format, c.paths, glyph_index)), text(c.paths))
                << "type " << int(c.font_type) << ", glyph " << glyph_index;
        }
    }
}

TEST(GlyphPaths, RefuseWhatTheTypeCannotCarry) {
    const GlyphPaths curved = {{{1, 1}, {curve(2, 2, 3, 3, 4, 1)}}};
    // The second line to (5, 1) goes nowhere, a step of length zero, which the scrambled type has
    // to refuse.
    const GlyphPaths repeated = {{{1, 1}, {line(5, 1), line(5, 1), line(1, 1)}}};
    // On a grid 64 wide x runs from 0 to 63, so 64 is the first value outside.
    const GlyphPaths outside = {{{1, 1}, {line(64, 1)}}};
    EXPECT_THROW(toolkit::record_of_paths({FontType::FONT_LINEAR, 64, 48}, curved, 0),
                 std::invalid_argument);
    EXPECT_THROW(toolkit::record_of_paths({FontType::FONT_BEZIER_SCRAMBLED, 64, 48}, repeated, 0),
                 std::invalid_argument);
    EXPECT_THROW(toolkit::record_of_paths({FontType::FONT_BEZIER, 64, 48}, outside, 0),
                 std::invalid_argument);
}

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// Pairs can be compared and printed by EXPECT_EQ directly. The error is dropped here, so callers
// check it themselves where it matters.
Ranges pairs_of(const toolkit::CharRanges& parsed) {
    Ranges pairs;
    for (const toolkit::CharRange& range : parsed.ranges) {
        pairs.emplace_back(range.first, range.last);
    }
    return pairs;
}

// Every form of a code, ranges of two and lists of both; an error names a
// range that runs backwards as reversed, and any other text as no code.
TEST(CharRange, ReadsEveryFormOfCodesRangesAndLists) {
    const char* const NO_CODE = "is no character code or range";
    // A dash can be a sign, a character or the separator. "-5--3" is read as -5 to -3, and
    // "'-'-'/'" as the quoted dash, 45, to the slash, 47. Unquoted characters count by code point
    // and not by byte: C3 A9 is the one character 233, while "AB" is two and refused.
    const struct {
        const char* text;
        Ranges ranges;     // when the text is good
        const char* error; // a part of the reason, when it is not
    } cases[] = {
        {"32-126", {{32, 126}}, nullptr},
        {"0x30-0x39", {{0x30, 0x39}}, nullptr},
        {"65", {{65, 65}}, nullptr},
        {"0X41-0x5A", {{0x41, 0x5a}}, nullptr},
        {"U+0041-u+5a", {{0x41, 0x5a}}, nullptr},
        {"'A'-'Z'", {{65, 90}}, nullptr},
        {"A-Z", {{65, 90}}, nullptr},
        {"\xC3\xA9", {{233, 233}}, nullptr},
        {"'-'-'/'", {{45, 47}}, nullptr},
        {"-5--3", {{-5, -3}}, nullptr},
        {"0-0", {{0, 0}}, nullptr},
        {"65,70-72,'a'", {{65, 65}, {70, 72}, {97, 97}}, nullptr},
        {" 65 , 70 - 72 ", {{65, 65}, {70, 72}}, nullptr},
        {"0x10FFFF", {{0x10FFFF, 0x10FFFF}}, nullptr},
        {"126-32", {}, "the range \"126-32\" is reversed"},
        {"48-57, 'z'-'a'", {}, "the range \"'z'-'a'\" is reversed"},
        {"", {}, NO_CODE},
        {"-", {}, NO_CODE},
        {"5-", {}, NO_CODE},
        {"0x-1", {}, NO_CODE},
        {"1-2-3", {}, NO_CODE},
        {"65,", {}, NO_CODE},
        {",65", {}, NO_CODE},
        {"65 70", {}, NO_CODE},
        {"AB", {}, NO_CODE},
        {"0x110000", {}, NO_CODE},
        {"99999999", {}, NO_CODE},
        {"U+", {}, NO_CODE},
        {"'AB'", {}, NO_CODE},
        {"''", {}, NO_CODE},
        {"\x01", {}, NO_CODE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const toolkit::CharRanges parsed = toolkit::parse_char_ranges(c.text);
        // A null error marks the texts that have to parse, and then the message must be empty.
        if (c.error == nullptr) {
            EXPECT_EQ(parsed.error, "");
            EXPECT_EQ(pairs_of(parsed), c.ranges);
        } else {
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
            // One bad item discards the whole list: in "48-57, 'z'-'a'" the sound first range is
            // not returned either.
            EXPECT_TRUE(parsed.ranges.empty());
        }
    }
}

TEST(CharRange, AnOptionOfOneRangeRefusesAList) {
    EXPECT_EQ(pairs_of(toolkit::parse_one_char_range("'a'-'z'")), (Ranges{{97, 122}}));
    // Both codes are good by themselves, so the refusal can only come from the comma, and the
    // message has to quote the text as given.
    const toolkit::CharRanges list = toolkit::parse_one_char_range("65,70");
    EXPECT_NE(list.error.find("\"65,70\" is a list"), std::string::npos) << list.error;
    EXPECT_TRUE(list.ranges.empty());
}

// A quoted character, and one written as itself, is strict UTF-8: no
// overlong 'A', no surrogate half, no five-byte form, nothing cut short.
TEST(CharRange, TakesCharactersInStrictUtf8Only) {
    // Decoded loosely, C1 81 would give 1 * 64 + 1 = 65, the letter 'A', and ED A0 80 would give
    // 0xD800. A case without a code has to be refused; quoted and bare forms are both tried, so
    // quoting offers no way round the rule.
    const struct {
        const char* text;
        std::optional<int32_t> code;
    } cases[] = {
        {"'\xC3\xA9'", 233},
        {"'\xF0\x9D\x84\x9E'", 0x1D11E},
        {"\xF0\x9D\x84\x9E", 0x1D11E},
        {"'\xC1\x81'", std::nullopt},
        {"\xC1\x81", std::nullopt},
        {"'\xED\xA0\x80'", std::nullopt},
        {"\xED\xA0\x80", std::nullopt},
        {"'\xF8\x88\x80\x80\x80'", std::nullopt},
        {"'\xC3'", std::nullopt},
        {"\xC3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const toolkit::CharRanges parsed = toolkit::parse_char_ranges(c.text);
        if (c.code) {
            // A single code comes back as a range that starts and ends on it.
            EXPECT_EQ(pairs_of(parsed), (Ranges{{*c.code, *c.code}}));
        } else {
            EXPECT_NE(parsed.error, "");
        }
    }
}

// Labels show a character as itself where it prints, as file names in
// messages do, and by its code point where it does not.
TEST(CharacterLabel, ShowsPrintableCharactersAsThemselves) {
    // The decimal code comes first in each label. Space, newline, 127 and the negative code get
    // the number alone, while 0x85 and the surrogate 0xD800 add the U+ form, with at least four
    // hex digits.
    const struct {
        int32_t code;
        const char* label;
    } cases[] = {
        {65, "65 'A'"},
        {233, "233 '\xC3\xA9'"},
        {0x20AC, "8364 '\xE2\x82\xAC'"},
        {0x1D11E, "119070 '\xF0\x9D\x84\x9E'"},
        {32, "32"},
        {10, "10"},
        {127, "127"},
        {0x85, "133 U+0085"},
        {0xD800, "55296 U+D800"},
        {-5, "-5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toolkit::character_label(c.code), c.label);
    }
}

} // namespace
} // namespace quilmar::test
