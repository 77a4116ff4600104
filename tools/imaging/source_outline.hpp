// A glyph's outline in real coordinates, as a source font gives it (in
// its units) or as it lands on a grid (in grid units): contours of
// straight and cubic segments.
#pragma once

#include <cmath>
#include <vector>

namespace quilmar::imaging {

struct Vec {
    double x = 0;
    double y = 0;
};

inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(double k, Vec a) {
    return {k * a.x, k * a.y};
}
inline double length(Vec a) {
    return std::hypot(a.x, a.y);
}

struct SourceSegment {
    bool curve = false;
    Vec control1;
    Vec control2;
    Vec end;
};

struct SourceContour {
    Vec start;
    std::vector<SourceSegment> segments;
};

using SourceGlyph = std::vector<SourceContour>;

} // namespace quilmar::imaging
