// The measures of a quarter turn: the box a glyph's points span and the
// map that turns a point inside it.
//
// The glyph turns inside its own bounding box: the box's corner (min_x,
// min_y) goes to (H - 1 - max_y, max_x), so a glyph inside the W x H input
// grid lands inside the H x W output grid, and a glyph whose box fills the
// grid is turned by (x, y) -> (y, W - 1 - x).
#pragma once

#include <algorithm>
#include <cstdint>

#include "format/glyph_forms.hpp"

namespace quilmar {

// Smallest and largest coordinates of the glyph's points, both included.
// Starts empty for the grid: the minimum at the far edge, the maximum at 0.
struct BoundingBox {
    int16_t min_x;
    int16_t max_x = 0;
    int16_t min_y;
    int16_t max_y = 0;

    explicit BoundingBox(const GlyphFormat& format)
        : min_x(static_cast<int16_t>(format.grid_width - 1)),
          min_y(static_cast<int16_t>(format.grid_height - 1)) {}

    void include(int16_t x, int16_t y) {
        if (x > max_x) {
            max_x = x;
        }
        if (x < min_x) {
            min_x = x;
        }
        if (y > max_y) {
            max_y = y;
        }
        if (y < min_y) {
            min_y = y;
        }
    }
};

// The exact extent of the points, empty while there are none.
struct PointExtent {
    int16_t min_x = INT16_MAX;
    int16_t max_x = INT16_MIN;
    int16_t min_y = INT16_MAX;
    int16_t max_y = INT16_MIN;

    void include(int16_t x, int16_t y) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }

    // Every point inside the format's grid (of a width and height of at
    // least 1, as every font header has); true while there are none.
    bool inside_grid(const GlyphFormat& format) const {
        return min_x > max_x || (min_x >= 0 && max_x < format.grid_width && min_y >= 0 &&
                                 max_y < format.grid_height);
    }

    // The box that BoundingBox gets from the same points.
    BoundingBox box(const GlyphFormat& format) const {
        BoundingBox box(format);
        box.min_x = std::min(box.min_x, min_x);
        box.max_x = std::max(box.max_x, max_x);
        box.min_y = std::min(box.min_y, min_y);
        box.max_y = std::max(box.max_y, max_y);
        return box;
    }
};

// x' = (H - 1) - (min_y + max_y) + y and y' = (min_x + max_x) - x, in 16 bits.
class QuarterTurn {
  public:
    QuarterTurn(const GlyphFormat& format, const BoundingBox& box)
        : x_base_(static_cast<int16_t>(format.grid_height - 1 - (box.min_y + box.max_y))),
          y_base_(static_cast<int16_t>(box.min_x + box.max_x)) {}

    int16_t turned_x(int16_t y) const { return static_cast<int16_t>(x_base_ + y); }
    int16_t turned_y(int16_t x) const { return static_cast<int16_t>(y_base_ - x); }

  private:
    int16_t x_base_;
    int16_t y_base_;
};

} // namespace quilmar
