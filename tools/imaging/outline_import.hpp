// Outlines of any font that FreeType opens (TrueType, OpenType with CFF
// outlines, ...) brought onto a glyph grid as paths.
//
// One scale serves the whole font: the source's ascender to descender, and
// every imported glyph's outline, fit the grid's height, and every glyph
// with its origin and advance fits the grid's width. The point
// (left, bottom) of the source's units lands on grid point (0, 0), so the
// baseline is one grid row for all glyphs and the origin one column.
// Points are rounded to the grid, and each contour ends on its first point.
#pragma once

#include <string>
#include <vector>

#include "format/font_file.hpp"
#include "toolkit/char_range.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::imaging {

struct ImportRequest {
    std::string source;
    FontType font_type = FONT_BEZIER;
    int grid_width = 64;
    int grid_height = 64;
    toolkit::CharRange chars{32, 126};
};

// Grid coordinates (before rounding) of a point in the source's units:
// x' = (x - left) * scale, y' = (y - bottom) * scale.
struct GridPlacement {
    double scale = 1;
    double left = 0;
    double bottom = 0;
};

struct ImportedGlyphs {
    GridPlacement placement;
    std::vector<toolkit::GlyphPaths> glyphs; // one per code of the range
};

// Throws std::runtime_error with a message for the user when the source
// cannot be read as an outline font. Codes the source's Unicode map lacks
// get empty glyphs; for the linear type curves become chains of lines
// within half a grid unit, for the Bezier types cubic segments.
ImportedGlyphs import_outlines(const ImportRequest& request);

} // namespace quilmar::imaging
