// The glyphs of the benchmark fonts: contours of points that wander over
// the grid, mostly in short steps and now and then across it, made by a
// small deterministic generator so that every run makes the same fonts.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/font_assembly.hpp"
#include "toolkit/glyph_drawing.hpp"

namespace bench {

using quilmar::FontType;
using quilmar::toolkit::Contour;
using quilmar::toolkit::Outline;
using quilmar::toolkit::Point;

struct FontShape {
    FontType type;
    int grid_width;
    int grid_height;
};

inline bool shape_of(const std::string& name, FontShape& shape) {
    if (name == "lines") {
        shape = {quilmar::FontType::FONT_LINEAR, 250, 200};
    } else if (name == "bezier") {
        shape = {quilmar::FontType::FONT_BEZIER, 180, 240};
    } else if (name == "scrambled") {
        shape = {quilmar::FontType::FONT_BEZIER_SCRAMBLED, 120, 160};
    } else {
        return false;
    }
    return true;
}

class Wander {
  public:
    explicit Wander(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    int below(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(n));
    }

    // A step of the walk: mostly short, now and then across the grid.
    int step(int size) { return below(8) == 0 ? below(size) - size / 2 : below(41) - 20; }

  private:
    uint32_t state_;
};

inline int clamp(int value, int size) {
    return value < 0 ? 0 : value >= size ? size - 1 : value;
}

// Contours of 40 to 200 points; neighbouring points always differ, as the
// scrambled form's polygons require.
inline Outline wandering_outline(const FontShape& shape, int point_budget, uint32_t seed) {
    Wander wander(seed);
    Outline outline;
    Point at{wander.below(shape.grid_width), wander.below(shape.grid_height)};
    for (int left = point_budget; left > 0;) {
        Contour contour;
        contour.curved = shape.type != quilmar::FontType::FONT_LINEAR && wander.below(2) == 0;
        int n = 40 + wander.below(161);
        if (contour.curved) {
            n = n / 3 * 3 + 1;
        }
        for (int i = 0; i < n; ++i) {
            contour.points.push_back(at);
            Point next{clamp(at.x + wander.step(shape.grid_width), shape.grid_width),
                       clamp(at.y + wander.step(shape.grid_height), shape.grid_height)};
            if (next.x == at.x && next.y == at.y) {
                next.x = at.x == 0 ? 1 : at.x - 1;
            }
            at = next;
        }
        left -= n;
        outline.push_back(contour);
    }
    return outline;
}

// A font of `glyphs` wandering glyphs of about `points` points each, its
// characters from 0, or across the whole signed range for the largest
// fonts.
inline quilmar::toolkit::Assembly wandering_font(const FontShape& shape, int glyphs, int points) {
    quilmar::toolkit::Assembly assembly;
    const int first_char = glyphs > 32768 ? -32768 : 0;
    assembly.header = quilmar::FontHeader{
        shape.type, static_cast<int16_t>(first_char), static_cast<int16_t>(first_char + glyphs - 1),
        static_cast<int16_t>(shape.grid_width), static_cast<int16_t>(shape.grid_height)};
    for (int k = 0; k < glyphs; ++k) {
        assembly.streams.push_back(quilmar::toolkit::stream_of(
            shape.type, shape.grid_width, shape.grid_height,
            wandering_outline(shape, points, static_cast<uint32_t>(k))));
    }
    return assembly;
}

} // namespace bench
