#include "glyph/turn_stepwise.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/glyph_test_support.hpp"

namespace quilmar {
namespace {

using test::BEZIER_8X6;
using test::bezier_record;
using test::Bytes;
using test::held_form;
using test::LINEAR_8X6;
using test::SCRAMBLED_8X6;

struct TurnCase {
    std::string name;
    GlyphFormat format;
    Bytes before;
    Bytes after;
    int32_t glyph_index = 0;
};

// A scrambled case from its plain bytes before and after the turn.
TurnCase scrambled(std::string name, const Bytes& plain_before, const Bytes& plain_after,
                   int32_t glyph_index) {
    return {std::move(name), SCRAMBLED_8X6, held_form(plain_before, glyph_index),
            held_form(plain_after, glyph_index), glyph_index};
}

std::vector<TurnCase> turn_cases() {
    return {
        // The outline through (1, 1), (4, 1), (4, 2) turns to (3, 4), (3, 1), (4, 1).
        {"linear_example",
         LINEAR_8X6,
         {3, 0, 1, 1, 4, 1, 4, 2, 0, 0},
         {3, 0, 3, 4, 3, 1, 4, 1, 0, 0}},
        {"bezier_example", BEZIER_8X6,
         bezier_record({OP_MOVE, 1, 1, OP_LINE, 4, 1, OP_LINE, 4, 2, OP_END}),
         bezier_record({OP_MOVE, 3, 4, OP_LINE, 3, 1, OP_LINE, 4, 1, OP_END})},
        scrambled("scrambled_example", {0, 1, 1, 1, 3, 0, 1, 0, 1, 255},
                  {0, 3, 4, 1, 0, 5, 1, 1, 0, 255}, 40),

        // A single point (x0, y0) goes to (H - 1 - y0, x0).
        {"linear_single_point", LINEAR_8X6, {1, 0, 5, 2, 0, 0}, {1, 0, 3, 5, 0, 0}},
        {"bezier_single_point", BEZIER_8X6, bezier_record({OP_MOVE, 5, 2, OP_END}),
         bezier_record({OP_MOVE, 3, 5, OP_END})},
        scrambled("scrambled_single_point", {0, 5, 2, 255}, {0, 3, 5, 255}, 1),
        scrambled("scrambled_move_to_origin_is_a_point", {0, 0, 0, 255}, {0, 5, 0, 255}, 2),

        // A box that fills the grid: (x, y) -> (y, W - 1 - x).
        {"linear_full_grid",
         LINEAR_8X6,
         {4, 0, 0, 0, 7, 0, 0, 5, 7, 5, 0, 0},
         {4, 0, 0, 7, 0, 0, 5, 7, 5, 0, 0, 0}},
        {"bezier_full_grid", BEZIER_8X6,
         bezier_record({OP_MOVE, 0, 0, OP_LINE, 7, 0, OP_LINE, 0, 5, OP_LINE, 7, 5, OP_END}),
         bezier_record({OP_MOVE, 0, 7, OP_LINE, 0, 0, OP_LINE, 5, 7, OP_LINE, 5, 0, OP_END})},
        // The polyline's closing 0, 0 stays; the line after it runs on from
        // (7, 5) and wraps to (0, 5).
        scrambled("scrambled_full_grid_poly_then_line",
                  {0, 0, 0, 2, 7, 0, 1, 5, 7, 0, 0, 0, 1, 1, 0, 255},
                  {0, 0, 7, 2, 0, 1, 5, 7, 0, 1, 0, 0, 1, 0, 7, 255}, 3),

        // Every point of a curve counts for the box; its control points are
        // deltas from the point before each.
        {"bezier_curve_and_mark", BEZIER_8X6,
         bezier_record({OP_MOVE, 1, 1, OP_MARK, OP_CURVE, 4, 1, 4, 2, 2, 3, OP_END}),
         bezier_record({OP_MOVE, 2, 4, OP_MARK, OP_CURVE, 2, 1, 3, 1, 4, 3, OP_END})},
        scrambled("scrambled_curve", {0, 1, 1, 3, 3, 0, 0, 1, 6, 1, 255},
                  {0, 2, 4, 3, 0, 5, 1, 0, 1, 2, 255}, 4),

        scrambled("scrambled_mark_keeps_the_current_point", {0, 1, 1, 1, 3, 0, 254, 1, 0, 1, 255},
                  {0, 3, 4, 1, 0, 5, 254, 1, 1, 0, 255}, 5),
        // 6 + 5 reaches W = 8 and wraps once, to 3.
        scrambled("scrambled_delta_wraps_once", {0, 6, 0, 1, 5, 0, 255}, {0, 5, 3, 1, 0, 3, 255},
                  6),
        // Each move starts again from (0, 0) in both grids.
        scrambled("scrambled_second_move_is_absolute", {0, 1, 1, 0, 4, 2, 255},
                  {0, 3, 4, 0, 4, 1, 255}, 7),

        // Records without points come back as they were.
        {"linear_empty", LINEAR_8X6, {0, 0}, {0, 0}},
        {"bezier_marks_only", BEZIER_8X6, {OP_MARK, OP_MARK, OP_END}, {OP_MARK, OP_MARK, OP_END}},
        scrambled("scrambled_marks_only", {254, 255}, {254, 255}, 8),
        scrambled("scrambled_empty_poly", {2, 0, 0, 255}, {2, 0, 0, 255}, 9),
    };
}

TEST(TurnRecord, TurnsEachRecordTypeInPlace) {
    for (const TurnCase& c : turn_cases()) {
        Bytes record = c.before;
        turn_record(c.format, record.data(), c.glyph_index);
        EXPECT_EQ(record, c.after) << c.name;
    }
}

// On the 8 x 6 grid a point turns onto the origin exactly when it is
// (max_x, min_y) of a box with min_x 0 and max_y 5. The box of (3, 1) and
// (0, 5) is such a box: x' = y - 1 and y' = 3 - x, so (3, 1) turns to
// (0, 0), (0, 5) to (4, 3) and (1, 2) to (1, 2). From the origin, a point that opens the
// glyph gets the turned pair 0, 0; only in a polygon does that pair close
// the command.
TEST(TurnRecord, RefusesAPolygonThatWouldCloseOnItsFirstTurnedPoint) {
    const struct {
        const char* name;
        Bytes plain_before;
        Bytes plain_after;
        TurnFault fault;
    } cases[] = {
        {"polygon first",
         {2, 3, 1, 0, 0, 1, 5, 4, 255},
         {2, 0, 0, 0, 0, 1, 4, 3, 255},
         TurnFault::POLYGON_ONTO_ORIGIN},
        {"polygon of three points after a mark and an empty polygon",
         {254, 2, 0, 0, 2, 3, 1, 5, 4, 1, 3, 0, 0, 255},
         {254, 2, 0, 0, 2, 0, 0, 4, 3, 3, 7, 0, 0, 255},
         TurnFault::POLYGON_ONTO_ORIGIN},
        // The move's point (0, 5) turns to (4, 3); the step on to (0, 0) is
        // (-4, -3), that is (2, 5).
        {"polygon after a move",
         {0, 0, 5, 2, 3, 2, 0, 0, 255},
         {0, 4, 3, 2, 2, 5, 0, 0, 255},
         TurnFault::NONE},
        {"line first", {1, 3, 1, 1, 5, 4, 255}, {1, 0, 0, 1, 4, 3, 255}, TurnFault::NONE},
        {"move first", {0, 3, 1, 1, 5, 4, 255}, {0, 0, 0, 1, 4, 3, 255}, TurnFault::NONE},
        {"curve first", {3, 3, 1, 5, 4, 0, 0, 255}, {3, 0, 0, 4, 3, 0, 0, 255}, TurnFault::NONE},
        // (0, 1) turns to (0, 3), (3, 5) to (4, 0).
        {"polygon first beside the origin",
         {2, 0, 1, 3, 4, 0, 0, 255},
         {2, 0, 3, 4, 5, 0, 0, 255},
         TurnFault::NONE},
        // The step (8, 0) stays on (0, 5): a glyph outside the grid says
        // so first.
        {"polygon first and a step of the whole grid",
         {2, 3, 1, 0, 0, 1, 5, 4, 1, 8, 0, 255},
         {2, 0, 0, 0, 0, 1, 4, 3, 1, 0, 0, 255},
         TurnFault::OUTSIDE_GRID},
    };
    for (const auto& c : cases) {
        for (const int32_t glyph_index : {0, 12}) {
            Bytes record = held_form(c.plain_before, glyph_index);
            EXPECT_EQ(turn_record_checked(SCRAMBLED_8X6, record.data(), glyph_index), c.fault)
                << c.name;
            EXPECT_EQ(record, held_form(c.plain_after, glyph_index)) << c.name;
        }
    }
}

// Two quarter turns are a half turn inside the grid: (x, y) goes to
// (W - 1 - x, H - 1 - y), here (1, 1), (4, 1), (4, 2) to (6, 4), (3, 4), (3, 3).
TEST(TurnRecord, TwoTurnsAreAHalfTurnInTheGrid) {
    const std::vector<TurnCase> cases = {
        {"linear", LINEAR_8X6, {3, 0, 1, 1, 4, 1, 4, 2, 0, 0}, {3, 0, 6, 4, 3, 4, 3, 3, 0, 0}},
        {"bezier", BEZIER_8X6, bezier_record({OP_MOVE, 1, 1, OP_LINE, 4, 1, OP_LINE, 4, 2, OP_END}),
         bezier_record({OP_MOVE, 6, 4, OP_LINE, 3, 4, OP_LINE, 3, 3, OP_END})},
        scrambled("scrambled", {0, 1, 1, 1, 3, 0, 1, 0, 1, 255}, {0, 6, 4, 1, 5, 0, 1, 0, 5, 255},
                  11),
    };
    for (const TurnCase& c : cases) {
        const GlyphFormat turned{c.format.font_type, c.format.out_grid_width(),
                                 c.format.out_grid_height()};
        Bytes record = c.before;
        turn_record(c.format, record.data(), c.glyph_index);
        turn_record(turned, record.data(), c.glyph_index);
        EXPECT_EQ(record, c.after) << c.name;
    }
}

// Holds for every glyph whose points lie inside its grid.
TEST(TurnRecord, FourTurnsReturnAGlyphInsideItsGrid) {
    for (const TurnCase& c : turn_cases()) {
        const GlyphFormat turned{c.format.font_type, c.format.out_grid_width(),
                                 c.format.out_grid_height()};
        Bytes record = c.before;
        for (int turn = 0; turn < 4; ++turn) {
            turn_record(turn % 2 == 0 ? c.format : turned, record.data(), c.glyph_index);
        }
        EXPECT_EQ(record, c.before) << c.name;
    }
}

} // namespace
} // namespace quilmar
