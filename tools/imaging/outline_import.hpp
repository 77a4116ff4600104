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

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/font_file.hpp"
#include "toolkit/char_range.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::imaging {

struct ImportRequest {
    std::string source;
    FontType font_type = FontType::FONT_BEZIER;
    int grid_width = 64;
    int grid_height = 64;
    toolkit::CharRange chars{32, 126};
    long face_index = 0; // the face of a collection, from 0
};

// Grid coordinates (before rounding) of a point in the source's units:
// x' = (x - left) * scale, y' = (y - bottom) * scale.
struct GridPlacement {
    double scale = 1;
    double left = 0;
    double bottom = 0;
};

// The glyphs that set the edges of the box the scale fits, each edge's
// code; none where the box keeps its start: the origin on the left, the
// source's descender and ascender below and above.
struct GridEdges {
    std::optional<int32_t> left;
    std::optional<int32_t> right;
    std::optional<int32_t> bottom;
    std::optional<int32_t> top;
};

// Which side of the box the scale fits to the grid: its width (from left
// to right) or its height (from bottom to top).
struct ScaleBound {
    bool by_width = false;
    GridEdges edges;
};

// A glyph whose rounding onto the grid left it less than this share of
// its ink is reported.
inline constexpr double INK_KEPT_WITHOUT_WARNING = 0.5;

struct InkLoss {
    int32_t code = 0;
    double kept = 0; // the rounded glyph's ink over the source's; 0 when it has none
};

struct ImportedGlyphs {
    GridPlacement placement;
    ScaleBound bound;
    std::vector<toolkit::GlyphPaths> glyphs; // one per code of the range
    std::vector<int32_t> unmapped;           // codes the source lacks, in order
    std::vector<InkLoss> ink_losses;         // in the order of the codes
};

// Throws std::runtime_error with a message for the user when the source
// cannot be read as an outline font. Codes the source's Unicode map lacks
// get empty glyphs. For the linear type curves become chains of lines
// within half a grid unit, for the Bezier types cubic segments. Each
// glyph's ink is measured before and after rounding, both filled by
// FreeType's rasterizer in grid units (see outline_ink.hpp), and the glyphs
// that keep less than half of it are listed.
ImportedGlyphs import_outlines(const ImportRequest& request);

} // namespace quilmar::imaging
