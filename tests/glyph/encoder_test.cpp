/*
 * Runs encode_glyph on hand-written records and compares the stream it writes, or the FatalError
 * it throws, with what is expected. A table pairs records with streams; one test compares the
 * output, another the record before and after. Both go through the encode helper, which owns the
 * stream buffer and trims it to the returned length. Refusals are caught by fatal_error_of, so
 * that their message and module can be checked after the throw.
 */
#include "glyph/encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "support/glyph_test_support.hpp"

namespace quilmar {
namespace {

using test::BEZIER_100;
using test::BEZIER_8X6;
using test::bezier_record;
using test::Bytes;
using test::held_form;
using test::LINEAR_100;
using test::LINEAR_8X6;
using test::SCRAMBLED_8X6;

struct EncodeCase {
    std::string name;
    GlyphFormat format;
    Bytes record;
    Bytes stream;
    int32_t glyph_index = 0;
};

// The stream buffer is sized to the record, the most a stream can need.
Bytes encode(const GlyphFormat& format, const Bytes& record, int32_t glyph_index = 0) {
    Bytes stream(record.size());
    const int32_t length = encode_glyph(format, static_cast<int32_t>(record.size()), record.data(),
                                        stream.data(), glyph_index);
    EXPECT_LE(length, static_cast<int32_t>(record.size()));
    // A negative length would turn into a huge size_t, so it is raised to 0 and shows up as an
    // empty stream.
    stream.resize(static_cast<size_t>(std::max(length, 0)));
    return stream;
}

// Linear and Bezier records hold positions, their streams differences modulo the output grid. In
// linear_100, x going from 90 to 10 is -80, written as 20. The 8 x 6 formats have an output grid
// of 6 x 8, so bezier_grid_corner steps from 5, 7 to 0, 0 by -5 mod 6 = 1 and -7 mod 8 = 1. The
// scrambled record already holds deltas, so its stream is the plain bytes given to held_form for
// the same glyph index.
std::vector<EncodeCase> encode_cases() {
    return {
        // The glyph forms on a 100 x 100 grid.
        {"linear_100",
         LINEAR_100,
         {3, 0, 90, 5, 10, 5, 10, 95, 0, 0},
         {3, 0, 90, 5, 20, 0, 0, 90, 0, 0}},
        {"bezier_100",
         BEZIER_100,
         bezier_record(
             {OP_MOVE, 10, 20, OP_LINE, 95, 20, OP_CURVE, 95, 50, 50, 90, 10, 50, OP_END}),
         {0, 10, 20, 1, 85, 0, 3, 0, 30, 55, 40, 60, 60, 255}},

        {"linear_empty", LINEAR_8X6, {0, 0}, {0, 0}},
        {"linear_single_point", LINEAR_8X6, {1, 0, 5, 7, 0, 0}, {1, 0, 5, 7, 0, 0}},
        {"linear_second_contour_starts_absolute",
         LINEAR_8X6,
         {1, 0, 5, 7, 2, 0, 1, 2, 0, 0, 0, 0},
         {1, 0, 5, 7, 2, 0, 1, 2, 5, 6, 0, 0}},
        {"bezier_end_only", BEZIER_8X6, {OP_END}, {255}},
        {"bezier_mark_and_zero_delta",
         BEZIER_8X6,
         bezier_record({OP_MOVE, 2, 2, OP_MARK, OP_LINE, 2, 2, OP_END}),
         {0, 2, 2, 254, 1, 0, 0, 255}},
        // Before any move the current point is the origin, as in the decoder.
        {"bezier_line_before_move",
         BEZIER_8X6,
         bezier_record({OP_LINE, 3, 4, OP_END}),
         {1, 3, 4, 255}},
        {"bezier_grid_corner",
         BEZIER_8X6,
         bezier_record({OP_MOVE, 5, 7, OP_LINE, 0, 0, OP_END}),
         {0, 5, 7, 1, 1, 1, 255}},
        {"scrambled_poly_with_mark",
         SCRAMBLED_8X6,
         held_form({254, 2, 1, 2, 0, 0, 255}, 322),
         {254, 2, 1, 2, 0, 0, 255},
         322},
    };
}

TEST(EncodeGlyph, WritesTheStreamOfEachRecordType) {
    for (const EncodeCase& c : encode_cases()) {
        EXPECT_EQ(encode(c.format, c.record, c.glyph_index), c.stream) << c.name;
    }
}

TEST(EncodeGlyph, LeavesTheRecordUnchanged) {
    for (const EncodeCase& c : encode_cases()) {
        Bytes record = c.record;
        encode(c.format, record, c.glyph_index);
        EXPECT_EQ(record, c.record) << c.name;
    }
}

// Encodes as glyph 0. A run that ends without a throw is recorded as a failure, and an error is
// still returned so that the caller's checks can go on.
FatalError fatal_error_of(const GlyphFormat& format, const Bytes& record) {
    try {
        encode(format, record);
    } catch (const FatalError& error) {
        return error;
    }
    ADD_FAILURE() << "no fatal error";
    return FatalError("", "", 0);
}

// Output grid 6 x 8: x from 0 to 5, y from 0 to 7. A point off it ends
// the run with the same report, whichever command holds it.
TEST(EncodeGlyph, BezierPointsOutsideTheOutputGridEndTheRun) {
    const std::vector<std::pair<int, int>> outside = {{6, 0}, {0, 8}, {-1, 0}, {0, -1}, {300, 300}};
    for (const auto& [x, y] : outside) {
        // The bad point is the last of its record: the curve's first two points, 1, 1 and 2, 2,
        // lie inside the grid and cannot be what ends the run.
        const std::vector<std::pair<std::string, Bytes>> holders = {
            {"move", bezier_record({OP_MOVE, x, y, OP_END})},
            {"line", bezier_record({OP_MOVE, 0, 0, OP_LINE, x, y, OP_END})},
            {"curve", bezier_record({OP_MOVE, 0, 0, OP_CURVE, 1, 1, 2, 2, x, y, OP_END})},
        };
        for (const auto& [command, record] : holders) {
            SCOPED_TRACE(command + " to " + std::to_string(x) + ", " + std::to_string(y));
            const FatalError error = fatal_error_of(BEZIER_8X6, record);
            EXPECT_STREQ(error.message, "Coordinates out of bounds");
            EXPECT_STREQ(error.module, "QUILMAR");
        }
    }
}

TEST(EncodeGlyph, BezierCommandsOutsideTheTypeEndTheRun) {
    for (const uint8_t command : {OP_POLY, uint8_t{4}, uint8_t{253}}) {
        // A valid move to 1, 1 comes first, each coordinate in two bytes with the low one first,
        // so the run gets as far as the command under test.
        const Bytes record = {OP_MOVE, 1, 0, 1, 0, command, 0, 0, 0, 0, OP_END};
        const FatalError error = fatal_error_of(BEZIER_8X6, record);
        EXPECT_STREQ(error.message, "Error in the input data") << int{command};
        EXPECT_STREQ(error.module, "QUILMAR");
        EXPECT_GT(error.line, 0);
    }
}

TEST(EncodeGlyph, LinearAndScrambledRecordsAreNeverRefused) {
    // Far outside the output grid, and a command the Bezier type refuses.
    EXPECT_NO_THROW(encode(LINEAR_8X6, {2, 0, 200, 200, 255, 255, 0, 0}));
    EXPECT_NO_THROW(encode(SCRAMBLED_8X6, held_form({0, 200, 200, 2, 0, 0, 255}, 5), 5));
}

} // namespace
} // namespace quilmar
