// The delta rule of the glyph streams, in both directions.
//
// A stream gives a point as a one-byte delta from the point before it. The
// delta is made non-negative by adding the grid size of its axis once, and
// read back by subtracting the grid size once when the sum reaches it. Both
// directions work on signed 16-bit values, the width of a running point.
#pragma once

#include <cstdint>

namespace quilmar {

// Both directions choose through a mask rather than a branch: the deltas
// of a glyph go either way at random, and a mispredicted branch per
// coordinate costs more than the rest of the step.

// grid when `take`, else 0.
inline int16_t grid_if(bool take, int16_t grid) {
    return static_cast<int16_t>(grid & -static_cast<int16_t>(take));
}

// The coordinate that `delta` leads to from `from` on an axis `grid` long.
inline int16_t step_on_grid(int16_t from, uint8_t delta, int16_t grid) {
    const auto sum = static_cast<int16_t>(from + delta);
    return static_cast<int16_t>(sum - grid_if(sum >= grid, grid));
}

// The stream byte that leads from `from` to `to` on an axis `grid` long.
inline uint8_t delta_on_grid(int16_t from, int16_t to, int16_t grid) {
    const auto difference = static_cast<int16_t>(to - from);
    return static_cast<uint8_t>(difference + grid_if(difference < 0, grid));
}

} // namespace quilmar
