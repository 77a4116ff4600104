/*
 * Checks decode_glyph from two sides: the record it writes for streams with a known answer, and
 * the length of 0 it gives for those it has to refuse. Tests that think in symbols pass them to
 * decode_stream; those where single bits matter choose a codebook, make its tree, pack the symbols
 * and call decode. The worked examples feed several tests, which also cut them short, shrink their
 * buffer or decode them twice. Only constants are shared, so the tests can run in any order.
 */
#include "glyph/decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/glyph_test_support.hpp"

namespace quilmar {
namespace {

using test::BEZIER_100;
using test::BEZIER_8X6;
using test::Bytes;
using test::decode;
using test::decode_stream;
using test::held_form;
using test::LINEAR_100;
using test::LINEAR_8X6;
using test::SCRAMBLED_100;
using test::SCRAMBLED_8X6;

// The stream holds symbols before they are coded, the record the bytes expected from them. The
// index matters for scrambled glyphs, whose expected record is held_form of the stream under that
// same index; the two must be changed together.
struct DecodeCase {
    std::string name;
    GlyphFormat format;
    Bytes stream;
    Bytes record;
    int32_t glyph_index = 0;
};

// The plain streams of the scrambled examples.
const Bytes SCRAMBLED_100_STREAM = {0, 10, 20, 2, 20, 0, 0, 20, 0, 0, 1, 80, 80, 255};
const Bytes SCRAMBLED_8X6_STREAM = {0, 1, 1, 1, 3, 0, 1, 0, 1, 255};

// Points after the first are stored as deltas and come out absolute, reduced by the grid's size.
// In linear_100, x goes from 90 by 20 to 110, which is 10, and y then goes from 5 by 90 to 95.
// Bezier records widen each coordinate to two bytes, low byte first, and each curve point is
// relative to the one before it: in bezier_100, x runs 95, 95, 150 - 100 = 50, 110 - 100 = 10.
std::vector<DecodeCase> worked_examples() {
    return {
        {"linear_100",
         LINEAR_100,
         {3, 0, 90, 5, 20, 0, 0, 90, 0, 0},
         {3, 0, 90, 5, 10, 5, 10, 95, 0, 0}},
        {"bezier_100",
         BEZIER_100,
         {0, 10, 20, 1, 85, 0, 3, 0, 30, 55, 40, 60, 60, 255},
         {0, 10, 0, 20, 0, 1, 95, 0, 20, 0, 3, 95, 0, 50, 0, 50, 0, 90, 0, 10, 0, 50, 0, 255}},
        {"scrambled_100", SCRAMBLED_100, SCRAMBLED_100_STREAM, held_form(SCRAMBLED_100_STREAM, 40),
         40},
        {"linear_8x6", LINEAR_8X6, {3, 0, 1, 1, 3, 0, 0, 1, 0, 0}, {3, 0, 1, 1, 4, 1, 4, 2, 0, 0}},
        {"bezier_8x6",
         BEZIER_8X6,
         {0, 1, 1, 1, 3, 0, 1, 0, 1, 255},
         {0, 1, 0, 1, 0, 1, 4, 0, 1, 0, 1, 4, 0, 2, 0, 255}},
        {"scrambled_8x6", SCRAMBLED_8X6, SCRAMBLED_8X6_STREAM, held_form(SCRAMBLED_8X6_STREAM, 7),
         7},
    };
}

// Reduction is one subtraction, not a remainder: 90 + 250 = 340 becomes 240 on a grid of 100, and
// a first linear point at 200 followed by a delta of 10 gives 110. A mark is copied as one byte
// and leaves the current point alone, so the line behind it still starts at (1, 1). A scrambled
// point list ends only at a pair of two zeros; 5, 0 is a point.
std::vector<DecodeCase> edge_cases() {
    return {
        {"linear_empty", LINEAR_100, {0, 0}, {0, 0}},
        {"bezier_empty", BEZIER_100, {255}, {255}},
        {"scrambled_empty", SCRAMBLED_100, {255}, held_form({255}, 3), 3},
        {"linear_single_point", LINEAR_100, {1, 0, 7, 9, 0, 0}, {1, 0, 7, 9, 0, 0}},
        {"linear_two_contours",
         LINEAR_100,
         {2, 0, 10, 10, 5, 5, 1, 0, 3, 3, 0, 0},
         {2, 0, 10, 10, 15, 15, 1, 0, 3, 3, 0, 0}},
        // The first point is kept as read; each delta is reduced once.
        {"linear_first_point_past_grid",
         LINEAR_100,
         {2, 0, 200, 7, 10, 0, 0, 0},
         {2, 0, 200, 7, 110, 7, 0, 0}},
        {"bezier_wrap_x",
         BEZIER_100,
         {0, 90, 0, 1, 60, 0, 255},
         {0, 90, 0, 0, 0, 1, 50, 0, 0, 0, 255}},
        {"bezier_wrap_y",
         BEZIER_100,
         {0, 0, 90, 1, 0, 60, 255},
         {0, 0, 0, 90, 0, 1, 0, 0, 50, 0, 255}},
        {"bezier_malformed_delta_reduced_once",
         BEZIER_100,
         {0, 90, 0, 1, 250, 0, 255},
         {0, 90, 0, 0, 0, 1, 240, 0, 0, 0, 255}},
        {"bezier_line_before_move_starts_at_origin",
         BEZIER_8X6,
         {1, 3, 4, 255},
         {1, 3, 0, 4, 0, 255}},
        {"bezier_mark_between_commands",
         BEZIER_8X6,
         {0, 1, 1, 254, 1, 3, 0, 255},
         {0, 1, 0, 1, 0, 254, 1, 4, 0, 1, 0, 255}},
        {"scrambled_poly_pair_with_one_zero_is_a_point",
         SCRAMBLED_100,
         {2, 0, 5, 0, 0, 255},
         held_form({2, 0, 5, 0, 0, 255}, 0)},
        {"scrambled_empty_poly",
         SCRAMBLED_100,
         {2, 0, 0, 255},
         held_form({2, 0, 0, 255}, 500),
         500},
        {"scrambled_mark_and_curve",
         SCRAMBLED_100,
         {254, 3, 0, 0, 1, 2, 3, 4, 254, 255},
         held_form({254, 3, 0, 0, 1, 2, 3, 4, 254, 255}, 12),
         12},
    };
}

void expect_decodes(const DecodeCase& c) {
    const test::Decoded decoded = decode_stream(c.format, c.stream, c.glyph_index);
    EXPECT_EQ(decoded.length, static_cast<int32_t>(c.record.size())) << c.name;
    EXPECT_EQ(decoded.record, c.record) << c.name;
}

TEST(DecodeGlyph, WorkedExamples) {
    for (const DecodeCase& c : worked_examples()) {
        expect_decodes(c);
    }
}

TEST(DecodeGlyph, EdgeCases) {
    for (const DecodeCase& c : edge_cases()) {
        expect_decodes(c);
    }
}

// Codes of two to four bits, so symbols straddle byte boundaries; the fill
// bits and any bytes behind the glyph's end are never read.
TEST(DecodeGlyph, SmallExamplesUnderAShortCodeWhateverFollowsTheEnd) {
    const CodeTreeTable tree = test::tree_for(test::small_codebook());
    for (const DecodeCase& c : worked_examples()) {
        // Keeps the three examples on the 8 by 6 grid, one for each font type.
        if (c.format.grid_width != 8) {
            continue;
        }
        for (bool fill : {false, true}) {
            Bytes coded = test::pack(test::small_codebook(), c.stream, fill);
            // These bytes count towards the coded length handed to the decoder, so it has to stop
            // at the glyph's own end and not at the end of its input.
            coded.insert(coded.end(), {0xFF, 0x00, 0xA5});
            const test::Decoded decoded = decode(c.format, tree, coded, c.glyph_index);
            EXPECT_EQ(decoded.length, static_cast<int32_t>(c.record.size())) << c.name;
            EXPECT_EQ(decoded.record, c.record) << c.name << " fill " << fill;
        }
    }
}

// A conversion may decode a glyph again in a later pass, and the passes must agree, so nothing may
// carry over from one call to the next.
TEST(DecodeGlyph, SameBytesTwiceGiveTheSameRecord) {
    for (const DecodeCase& c : worked_examples()) {
        const test::Decoded first = decode_stream(c.format, c.stream, c.glyph_index);
        const test::Decoded second = decode_stream(c.format, c.stream, c.glyph_index);
        EXPECT_EQ(first.length, second.length) << c.name;
        EXPECT_EQ(first.record, second.record) << c.name;
    }
}

// Cut at every symbol boundary: at a command, a count or an operand.
TEST(DecodeGlyph, StreamEndingBeforeItsEndMarkFails) {
    for (const DecodeCase& c : worked_examples()) {
        // The longest cut lacks just the last symbol, which for a linear glyph is half of its
        // two-byte end mark; the shortest has no symbols at all.
        for (size_t kept = 0; kept < c.stream.size(); ++kept) {
            const Bytes cut(c.stream.begin(), c.stream.begin() + static_cast<long>(kept));
            EXPECT_EQ(decode_stream(c.format, cut, c.glyph_index).length, 0)
                << c.name << " cut to " << kept << " symbols";
        }
    }
}

struct BitExactCase {
    GlyphFormat format;
    test::Codebook codes;
    Bytes stream; // its codes total exactly 8 bits
    Bytes longer; // its codes total 9 bits
};

// With the marks, six codes of one bit and the end's two make 8 bits, and a seventh mark makes 9.
// The linear stream takes 2 + 1 + 2 + 1 + 1 + 1 = 8, and a y of 9 instead of 0 adds the ninth.
TEST(DecodeGlyph, LastCodeEndingOnTheLastBitDecodesAndOneBitShortFails) {
    const test::Codebook marks = {{254, "0"}, {255, "11"}};
    const test::Codebook linear = {{0, "0"}, {1, "10"}, {9, "11"}};
    const std::vector<BitExactCase> cases = {
        {BEZIER_100,
         marks,
         {254, 254, 254, 254, 254, 254, 255},
         {254, 254, 254, 254, 254, 254, 254, 255}},
        {SCRAMBLED_100,
         marks,
         {254, 254, 254, 254, 254, 254, 255},
         {254, 254, 254, 254, 254, 254, 254, 255}},
        {LINEAR_100, linear, {1, 0, 9, 0, 0, 0}, {1, 0, 9, 9, 0, 0}},
    };
    for (const BitExactCase& c : cases) {
        const CodeTreeTable tree = test::tree_for(c.codes);
        const Bytes exact = test::pack(c.codes, c.stream);
        ASSERT_EQ(exact.size(), 1u);
        // The record is as long as the stream here: marks and the end take one byte each, and a
        // contour of one point has no delta to widen or reduce.
        EXPECT_EQ(decode(c.format, tree, exact).length, static_cast<int32_t>(c.stream.size()));

        // The last code's final bit is the first bit of a second byte.
        const Bytes longer = test::pack(c.codes, c.longer);
        ASSERT_EQ(longer.size(), 2u);
        EXPECT_EQ(decode(c.format, tree, longer).length, static_cast<int32_t>(c.longer.size()));
        // Eight of the nine bits are left, so the last code is cut in two or missing altogether.
        // Reading on past the input, or taking the absent bit for a zero, would show up as a
        // length other than 0.
        EXPECT_EQ(decode(c.format, tree, {longer[0]}).length, 0);
    }
}

TEST(DecodeGlyph, UnknownCommandsFail) {
    // Command 2 opens a point list in scrambled fonts, so it is unknown only to the plain Bezier
    // type and is not listed for the other.
    const std::vector<std::pair<GlyphFormat, uint8_t>> unknown = {
        {BEZIER_100, 2},   {BEZIER_100, 4},    {BEZIER_100, 128},
        {BEZIER_100, 253}, {SCRAMBLED_100, 4}, {SCRAMBLED_100, 253},
    };
    for (const auto& [format, command] : unknown) {
        // A valid move first; enough operands behind the command.
        const Bytes stream = {0, 5, 5, command, 0, 0, 0, 0, 0, 0, 255};
        EXPECT_EQ(decode_stream(format, stream).length, 0)
            << "type " << static_cast<int>(format.font_type) << " command " << int{command};
    }
}

// One contour of n points followed by the end mark: 2 + 2n + 2 bytes.
Bytes linear_stream_of(uint16_t point_count) {
    Bytes stream = {static_cast<uint8_t>(point_count), static_cast<uint8_t>(point_count >> 8)};
    for (uint16_t point = 0; point < point_count; ++point) {
        // The first pair is the starting point (1, 0) and each later one a step of 1 in x, so
        // point i, counted from 0, has x = (1 + i) mod the grid's width.
        stream.insert(stream.end(), {1, 0});
    }
    stream.insert(stream.end(), {0, 0});
    return stream;
}

// 8190 points take 2 + 16380 + 2 = 16384 bytes, and the last point's x stands at 2 + 2 x 8189 =
// 16380. With 8191 points the count and the points already fill all 16384 bytes.
TEST(DecodeGlyph, LinearRecordFillingTheBufferExactlyIsAcceptedAndOnePointMoreIsNot) {
    const test::Decoded full = decode_stream(LINEAR_100, linear_stream_of(8190));
    EXPECT_EQ(full.length, 16384);
    EXPECT_EQ(full.record[16380], 90); // x of the last point, (1 + 8189) mod 100
    // The contour alone still fits; its end mark does not.
    EXPECT_EQ(decode_stream(LINEAR_100, linear_stream_of(8191)).length, 0);
}

// The count here is 65535 and the capacity the largest its sixteen-bit type can carry. A size
// wrapped to 0 would pass for one that fits, while the true 131072 bytes cannot.
TEST(DecodeGlyph, LinearContourSizeIsMeasuredWithoutWrapAround) {
    // 2 x (65535 + 1) wraps to 0 in 16 bits.
    EXPECT_EQ(decode_stream(LINEAR_100, {0xFF, 0xFF, 1, 1, 1, 1}, 0, 65535).length, 0);
}

// Every type accepts a record that fills the buffer exactly and writes
// nothing past a buffer one byte smaller.
TEST(DecodeGlyph, RecordOfExactlyCapacityIsAcceptedAndOneByteLessFails) {
    for (const DecodeCase& c : worked_examples()) {
        const auto length = static_cast<uint16_t>(c.record.size());
        EXPECT_EQ(decode_stream(c.format, c.stream, c.glyph_index, length).record, c.record)
            << c.name;
        EXPECT_EQ(decode_stream(c.format, c.stream, c.glyph_index, length - 1).length, 0) << c.name;
    }
    // The smallest Bezier record is its end mark, one byte. No valid record is empty, which leaves
    // a length of 0 free to mean failure.
    EXPECT_EQ(decode_stream(BEZIER_100, {255}, 0, 0).length, 0);
}

Bytes repeated(const Bytes& head, const Bytes& unit, int times, const Bytes& tail) {
    Bytes stream = head;
    for (int i = 0; i < times; ++i) {
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

// Long Bezier records are measured like linear ones: a buffer one byte too
// small, or far too small, gives 0 and is never written past.
TEST(DecodeGlyph, LongBezierRecordsAreMeasuredAgainstCapacity) {
    struct LongCase {
        GlyphFormat format;
        Bytes stream;
        int32_t record_len;
    };
    const std::vector<LongCase> cases = {
        {BEZIER_100, repeated({}, {OP_MARK}, 3000, {OP_END}), 3001},
        {BEZIER_100, repeated({}, {OP_LINE, 1, 1}, 1000, {OP_END}), 5001},
        {BEZIER_100, repeated({}, {OP_CURVE, 1, 1, 2, 2, 3, 3}, 500, {OP_END}), 6501},
        {SCRAMBLED_100, repeated({}, {OP_MARK}, 3000, {OP_END}), 3001},
        {SCRAMBLED_100, repeated({OP_POLY}, {5, 5}, 2000, {0, 0, OP_END}), 4004},
    };
    for (const LongCase& c : cases) {
        const auto exact = static_cast<uint16_t>(c.record_len);
        EXPECT_EQ(decode_stream(c.format, c.stream, 0, exact).length, c.record_len);
        // The cast is needed because exact - 1 is computed as an int, and the list's elements must
        // share one type.
        for (const uint16_t short_capacity : {static_cast<uint16_t>(exact - 1), uint16_t{100}}) {
            EXPECT_EQ(decode_stream(c.format, c.stream, 0, short_capacity).length, 0)
                << "record of " << c.record_len << " in " << short_capacity << " bytes";
        }
    }
}

// Random code trees (loops, children past node_count, all-zero entries)
// and random coded bytes: with coded bytes and record buffer sized exactly,
// the sanitizer build sees any access past either. The answer is 0 or a
// length within capacity, and the same on a second call.
TEST(DecodeGlyph, AnyTreeAndAnyBytesStayInsideTheirBuffers) {
    // The fixed seed replays the same rounds on every run with the same library, so a failure can
    // be repeated. Adding, dropping or reordering a draw changes all the rounds after it.
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> small(0, 12);
    for (int round = 0; round < 3000; ++round) {
        CodeTreeTable tree;
        // Entry 0 is left out because it holds the header, which set_header fills in below.
        for (size_t entry = 1; entry < CODE_TREE_ENTRIES; ++entry) {
            const bool sparse = round % 3 == 0;
            const auto child = [&] {
                return static_cast<uint8_t>(sparse ? small(random) : byte(random) % 16);
            };
            // The first byte is 255 for about one entry in six and otherwise 0 to 12. Children
            // stay below 16, so links often lead back to an earlier entry or to the entry itself.
            // The braces evaluate the draws from left to right, which keeps their order fixed.
            tree.entries[entry] = {
                static_cast<uint8_t>(byte(random) % 6 == 0 ? 255 : small(random)),
                static_cast<uint8_t>(byte(random)), child(), child()};
        }
        // The node count is 0 to 12 while children reach 15, so a link can point past the nodes
        // the header announces.
        tree.set_header(static_cast<uint8_t>(small(random)), 0);
        Bytes coded(static_cast<size_t>(byte(random)));
        for (uint8_t& b : coded) {
            b = static_cast<uint8_t>(byte(random));
        }
        // Room for 0 to 79 bytes against 0 to 255 coded ones, so a round can run out of either
        // first.
        const auto capacity = static_cast<uint16_t>(byte(random) % 80);
        // Sides run from 1 to 256 and are never zero; the header check accepts 256 as well.
        const GlyphFormat format{static_cast<FontType>(round % 3),
                                 static_cast<int16_t>(1 + byte(random)),
                                 static_cast<int16_t>(1 + byte(random))};
        const test::Decoded first = decode(format, tree, coded, round, capacity);
        ASSERT_GE(first.length, 0);
        ASSERT_LE(first.length, capacity);
        const test::Decoded again = decode(format, tree, coded, round, capacity);
        ASSERT_EQ(again.length, first.length);
        ASSERT_EQ(again.record, first.record);
    }
}

} // namespace
} // namespace quilmar
