// A glyph as a device draws it: paths that start at a point and go on by
// straight or cubic segments, in the coordinates of the font's grid.
#pragma once

#include <vector>

#include "toolkit/glyph_commands.hpp"

namespace quilmar::toolkit {

inline bool same_point(Point a, Point b) {
    return a.x == b.x && a.y == b.y;
}

// A straight segment to `end`, or a cubic one through two control points.
struct Segment {
    bool curve = false;
    Point control1;
    Point control2;
    Point end;
};

struct Path {
    Point start;
    std::vector<Segment> segments;

    // A path that ends where it started encloses an area.
    bool closed() const { return !segments.empty() && same_point(segments.back().end, start); }
};

using GlyphPaths = std::vector<Path>;

} // namespace quilmar::toolkit
