// The quarter turn of one decoded glyph record, in place, by the measures
// of turn_geometry.hpp. Each record type is walked twice: once to measure
// the box, once to move the points. The walks follow the record's own
// structure up to its terminator, which decode_glyph always writes.
#include "glyph/rotation.hpp"

#include <cstdint>

#include "format/little_endian.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/record_walk.hpp"
#include "glyph/scrambler.hpp"
#include "glyph/turn_geometry.hpp"

namespace quilmar {

namespace {

bool rotate_linear(const GlyphFormat& format, uint8_t* record) {
    PointExtent extent;
    for_each_linear_point(record,
                          [&](const uint8_t* point) { extent.include(point[0], point[1]); });
    const QuarterTurn turn(format, extent.box(format));
    for_each_linear_point(record, [&](uint8_t* point) {
        const uint8_t x = point[0];
        const uint8_t y = point[1];
        point[0] = static_cast<uint8_t>(turn.turned_x(y));
        point[1] = static_cast<uint8_t>(turn.turned_y(x));
    });
    return extent.inside_grid(format);
}

bool rotate_bezier(const GlyphFormat& format, uint8_t* record) {
    PointExtent extent;
    for_each_bezier_point(record, [&](const uint8_t* point) {
        extent.include(load_coordinate(point), load_coordinate(point + 2));
    });
    const QuarterTurn turn(format, extent.box(format));
    for_each_bezier_point(record, [&](uint8_t* point) {
        const int16_t x = load_coordinate(point);
        const int16_t y = load_coordinate(point + 2);
        store_coordinate(point, turn.turned_x(y));
        store_coordinate(point + 2, turn.turned_y(x));
    });
    return extent.inside_grid(format);
}

struct Point {
    int16_t x = 0;
    int16_t y = 0;
};

// Moves an input-grid point by one pair, wrapping once on each axis.
void advance(Point& point, const GlyphFormat& format, const uint8_t* pair) {
    point.x = step_on_grid(point.x, pair[0], format.grid_width);
    point.y = step_on_grid(point.y, pair[1], format.grid_height);
}

// Three phases: unscramble in place while measuring the box and checking
// each pair against the grid, rewrite each delta as the step between
// turned points on the output grid, and scramble the record again from the
// same start state.
//
// The glyph's first pair is given from the origin, and so is its turned
// pair: a first point that turns onto the origin gets the pair 0, 0, which
// closes a polygon. Any other polygon pair is a step from the point before
// it, which differs from its own and turns with the glyph; the turn is one
// to one, so that step never becomes 0, 0.
TurnFault rotate_scrambled(const GlyphFormat& format, uint8_t* record, int32_t glyph_index) {
    ScrambleState state;
    scramble_start(state, glyph_index);
    BoundingBox box(format);
    Point measured;
    bool pairs_fit = true;
    const int32_t record_len = walk_scrambled_pairs(
        record, [&](uint8_t& byte) { byte = unscramble_byte(state, byte); },
        [&]() { measured = Point{}; },
        [&](const uint8_t* pair) {
            pairs_fit &=
                static_cast<unsigned>(pair[0]) < static_cast<unsigned>(format.grid_width) &&
                static_cast<unsigned>(pair[1]) < static_cast<unsigned>(format.grid_height);
            advance(measured, format, pair);
            box.include(measured.x, measured.y);
        });

    const QuarterTurn turn(format, box);
    Point original;
    Point turned;
    const uint8_t* first_pair = nullptr;
    walk_scrambled_pairs(
        record, [](uint8_t&) {},
        [&]() {
            original = Point{};
            turned = Point{};
        },
        [&](uint8_t* pair) {
            first_pair = first_pair == nullptr ? pair : first_pair;
            advance(original, format, pair);
            const Point next{turn.turned_x(original.y), turn.turned_y(original.x)};
            pair[0] = delta_on_grid(turned.x, next.x, format.out_grid_width());
            pair[1] = delta_on_grid(turned.y, next.y, format.out_grid_height());
            turned = next;
        });

    // Only commands without points come before the glyph's first pair, so
    // it follows its own command byte, read while the record is plain.
    const bool polygon_onto_origin = first_pair != nullptr && first_pair[-1] == OP_POLY &&
                                     first_pair[0] == 0 && first_pair[1] == 0;

    scramble_start(state, glyph_index);
    scramble_bytes(state, record, record, record_len);
    if (!pairs_fit) {
        return TurnFault::OUTSIDE_GRID;
    }
    return polygon_onto_origin ? TurnFault::POLYGON_ONTO_ORIGIN : TurnFault::NONE;
}

TurnFault fault_unless(bool inside_grid) {
    return inside_grid ? TurnFault::NONE : TurnFault::OUTSIDE_GRID;
}

} // namespace

TurnFault rotate_glyph_checked(const GlyphFormat& format, uint8_t* record, int32_t glyph_index) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return fault_unless(rotate_linear(format, record));
    case FontType::FONT_BEZIER:
        return fault_unless(rotate_bezier(format, record));
    case FontType::FONT_BEZIER_SCRAMBLED:
        return rotate_scrambled(format, record, glyph_index);
    }
    return TurnFault::OUTSIDE_GRID;
}

void rotate_glyph(const GlyphFormat& format, uint8_t* record, int32_t glyph_index) {
    rotate_glyph_checked(format, record, glyph_index);
}

} // namespace quilmar
