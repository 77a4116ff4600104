/*
 * Checks record_fits_grid on an 8 x 6 grid for the three record types, and holds
 * rotate_glyph_checked to the same answer. The tests call the fits helper, which asks the first
 * function, turns a copy of the record with the second and returns the first one's answer for the
 * test to judge.
 */
#include <gtest/gtest.h>

#include "glyph/grid_check.hpp"
#include "glyph/rotation.hpp"
#include "glyph_test_support.hpp"

namespace quilmar::test {
namespace {

// Grid 8 wide and 6 high throughout. The turn that checks the grid on its
// way (the conversion's check) must give the same answer every time.
bool fits(FontType type, const Bytes& record, int32_t glyph_index = 0) {
    const GlyphFormat format{type, 8, 6};
    const bool answer =
        record_fits_grid(format, record.data(), static_cast<int32_t>(record.size()), glyph_index);
    // The turn works in place, so it gets a copy. Just OUTSIDE_GRID counts as a refusal here;
    // another fault would count as fitting.
    Bytes turned = record;
    EXPECT_EQ(rotate_glyph_checked(format, turned.data(), glyph_index) != TurnFault::OUTSIDE_GRID,
              answer);
    return answer;
}

TEST(RecordFitsGrid, LinearPointsStayInsideTheGrid) {
    EXPECT_TRUE(fits(FontType::FONT_LINEAR, {0, 0}));
    // Two contours: 7, 5 and 0, 0, then 3, 3. The corner 7, 5 is the largest point allowed, and a
    // point 0, 0 inside a contour does not end the record.
    EXPECT_TRUE(fits(FontType::FONT_LINEAR, {2, 0, 7, 5, 0, 0, 1, 0, 3, 3, 0, 0}));
    EXPECT_FALSE(fits(FontType::FONT_LINEAR, {2, 0, 7, 5, 8, 0, 0, 0}));
    EXPECT_FALSE(fits(FontType::FONT_LINEAR, {1, 0, 1, 1, 1, 0, 0, 6, 0, 0}));
}

TEST(RecordFitsGrid, BezierPointsStayInsideTheGrid) {
    const Bytes inside = {OP_MOVE, 7, 0, 5, 0, OP_MARK, OP_LINE, 0, 0, 0, 0, OP_CURVE, 1,
                          0,       1, 0, 2, 0, 2,       0,       3, 0, 3, 0, OP_END};
    EXPECT_TRUE(fits(FontType::FONT_BEZIER, inside));
    EXPECT_TRUE(fits(FontType::FONT_BEZIER, {OP_END}));
    EXPECT_FALSE(fits(FontType::FONT_BEZIER, {OP_MOVE, 8, 0, 0, 0, OP_END}));
    EXPECT_FALSE(
        fits(FontType::FONT_BEZIER, {OP_MOVE, 0, 0, 0, 0, OP_LINE, 0xFF, 0xFF, 0, 0, OP_END}));
    EXPECT_FALSE(fits(FontType::FONT_BEZIER,
                      {OP_MOVE, 0, 0, 0, 0, OP_CURVE, 1, 0, 1, 0, 2, 0, 2, 0, 3, 0, 6, 0, OP_END}));
}

TEST(RecordFitsGrid, ScrambledDeltasStayBelowTheGridSize) {
    // Each delta is judged by itself, not the position it leads to: x goes from 7 by 1 to 8, which
    // still fits because both deltas are below 8.
    const Bytes good = {OP_MOVE, 7, 5, OP_POLY, 1, 5, 0, 0, OP_LINE, 7, 0, OP_END};
    for (int32_t glyph_index : {0, 40, 322}) {
        EXPECT_TRUE(
            fits(FontType::FONT_BEZIER_SCRAMBLED, held_form(good, glyph_index), glyph_index));
        EXPECT_FALSE(fits(FontType::FONT_BEZIER_SCRAMBLED,
                          held_form({OP_MOVE, 1, 1, OP_POLY, 8, 0, 0, 0, OP_END}, glyph_index),
                          glyph_index));
        EXPECT_FALSE(fits(FontType::FONT_BEZIER_SCRAMBLED,
                          held_form({OP_MOVE, 0, 6, OP_END}, glyph_index), glyph_index));
    }
}

} // namespace
} // namespace quilmar::test
