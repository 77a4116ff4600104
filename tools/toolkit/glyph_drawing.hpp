// Glyphs drawn as outlines of grid points, turned into the symbol streams
// of each font type.
#pragma once

#include <cstdint>
#include <vector>

#include "format/font_file.hpp"
#include "toolkit/glyph_commands.hpp"

namespace quilmar::toolkit {

// A chain of points joined by straight lines, or, when `curved`, a start
// point followed by cubic segments of three points each (two control
// points and the segment's end).
struct Contour {
    std::vector<Point> points;
    bool curved = false;
};

using Outline = std::vector<Contour>;

// The glyph's commands in a font of the given type: linear fonts get curves
// as the chain through their points; in the scrambled Bezier form a chain
// of three or more points becomes one poly, so neighbouring points must
// differ.
GlyphCommands commands_of_outline(FontType font_type, const Outline& outline);

// The glyph's stream for a font of the given type and grid (glyph index 0),
// made through its record by the conversion's encoder; every point must lie
// inside the grid.
std::vector<uint8_t> stream_of(FontType font_type, int grid_width, int grid_height,
                               const Outline& outline);

} // namespace quilmar::toolkit
