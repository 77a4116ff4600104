// How much ink an outline puts down: the area that FreeType's
// anti-aliasing rasterizer covers when it fills the outline by the
// non-zero winding rule, as a font's outlines are filled. The outline is
// rasterized at INK_PIXELS_PER_UNIT pixels per unit of its coordinates,
// and the area is given in square units, so that a source outline and its
// rounding onto the grid, both in grid units, are measured alike.
#pragma once

#include <optional>

#include "imaging/freetype_library.hpp"
#include "imaging/source_outline.hpp"

namespace quilmar::imaging {

inline constexpr int INK_PIXELS_PER_UNIT = 8;

// Nothing for a glyph of more points or contours than one FreeType outline
// holds. Throws std::runtime_error if FreeType fails.
std::optional<double> ink_area(FT_Library library, const SourceGlyph& glyph);

} // namespace quilmar::imaging
