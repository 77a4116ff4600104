// A glyph's points drawn as an inspector shows them: each on-curve point a
// filled dot, each control point of a curve a hollow ring, the lines from
// a curve's ends to its control points in a light grey, and the first
// point of each contour inside a larger mid-grey ring, with an arrow along
// the contour's first step that shows which way it runs. Under them the
// outline is drawn thin and grey, so that it never hides a point.
#pragma once

#include <cstdint>

#include "toolkit/glyph_commands.hpp"
#include "toolkit/sheet_layout.hpp"

namespace quilmar::toolkit {

// The outline under the points: a line of this grey, or a fill of the
// lighter one.
inline constexpr uint8_t OUTLINE_UNDER_POINTS_GREY = 140;
inline constexpr uint8_t FILLED_UNDER_POINTS_GREY = 215;

// The outline's width in pixels under the points, for `unit` pixels a grid
// point.
double outline_under_points_width(int unit);

// The markers of every point the commands hold, on a grid area of `unit`
// pixels a grid point, each point in the middle of its square, y upwards.
// Only the points stored in the glyph are drawn: a segment before the
// first move starts from (0, 0), which gets no marker.
void add_point_markers(Sheet& sheet, const GlyphCommands& commands, const PixelBox& box, int unit);

// Light lines through the grid's points, one for each column and each row.
void add_grid_lines(Sheet& sheet, const PixelBox& box, int unit);

} // namespace quilmar::toolkit
