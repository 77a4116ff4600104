// A sheet of the glyphs in which two fonts differ, one cell per code: the
// first font's glyph on the left, and on the right the second font's
// glyph in black drawn over the first font's in a light grey, so that the
// grey shows only where the second font moved or dropped something.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/font_view.hpp"
#include "toolkit/sheet_layout.hpp"

namespace quilmar::toolkit {

// The grey of the first font's glyph under the second's.
inline constexpr uint8_t UNDERLAID_GREY = 170;

// Both grids of a cell are as large as the larger font's grid, their
// points `size` pixels along its longer side, as in `layout_sheet`. A code
// that a font lacks leaves its glyph out. Throws std::invalid_argument when
// the sheet would be too large to draw, UndecodableGlyph for a glyph that
// does not decode.
Sheet comparison_sheet(const FontView& a, const FontView& b, const std::vector<int32_t>& codes,
                       int size);

// The geometry that `comparison_sheet` lays its cells out by: cell n holds
// codes[n], grid_box(n, false) the first font's glyph, grid_box(n, true)
// the overlay.
SheetGeometry comparison_geometry(const FontHeader& a, const FontHeader& b,
                                  const std::vector<int32_t>& codes, int size);

} // namespace quilmar::toolkit
