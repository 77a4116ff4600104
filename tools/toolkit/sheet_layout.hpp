// A sheet of glyphs laid out as shapes in pixels: one cell per character in
// rows, the grid's border drawn lightly, the character code under the cell
// and, when asked, a second font's glyph of the same code to its right. The
// picture writers (PNG, SVG) draw the same shapes.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/char_range.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::toolkit {

// Where a shape's own coordinates land on the sheet: pixel x = offset_x +
// x * scale, pixel y (downwards) = offset_y - y * scale when y grows
// upwards in the shape, as it does in a font, else offset_y + y * scale.
struct Placement {
    double offset_x = 0;
    double offset_y = 0;
    double scale = 1;
    bool y_up = false;
};

enum class Paint { STROKE, FILL };

// Paths in their own coordinates, drawn in one grey (0 black, 255 white):
// stroked with round ends and joins `stroke_width` pixels wide, or filled
// by the non-zero winding rule.
struct Shape {
    GlyphPaths paths;
    Placement placement;
    Paint paint = Paint::STROKE;
    double stroke_width = 1;
    uint8_t grey = 0;
};

struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<Shape> shapes; // drawn in order, on white
};

// How a glyph is drawn in its cell. With `fill`, the contours that close
// on themselves are filled, the others stroked. With `points`, the outline
// is a thin grey line under the glyph's points (see point_markers.hpp);
// with `grid_lines`, light lines join the grid's points.
struct GlyphStyle {
    bool fill = false;
    bool points = false;
    bool grid_lines = false;
};

// Whole pixels per grid point that bring the longer grid side to about
// `size` pixels, at least one.
int pixels_per_grid_point(int size, int longest_side);

// A glyph's grid area on the sheet, in whole pixels.
struct PixelBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The sheet's cells for a range of characters of one font, or of a font
// and the one beside it. Every grid point is `unit` pixels square, the same
// unit for both fonts.
class SheetGeometry {
  public:
    // The longer grid side of either font is drawn about `size` pixels
    // long, in whole pixels per grid point. Throws std::invalid_argument
    // when the sheet would be too large to draw.
    SheetGeometry(const FontHeader& font, const FontHeader* beside, int32_t glyph_count, int size);

    int unit() const { return unit_; }
    int width() const { return columns_ * cell_width_; }
    int height() const { return rows_ * cell_height_; }
    // The grid area of the n-th character of the range, for the font or the
    // one beside it.
    PixelBox grid_box(int32_t n, bool beside) const;
    PixelBox label_box(int32_t n) const;

  private:
    int unit_;
    int columns_;
    int rows_;
    int cell_width_;
    int cell_height_;
    PixelBox font_box_;   // in the cell
    PixelBox beside_box_; // in the cell; empty without a font beside
    int label_top_;       // in the cell
};

// The pieces of a cell, for sheets laid out otherwise: the light border
// just outside a grid area; a glyph's paths in one grey on a grid area of
// `unit` pixels a grid point, each point in the middle of its square (with
// `fill`, the contours that close on themselves filled, the others
// stroked); the character code in small digits.
void add_grid_border(Sheet& sheet, const PixelBox& box);
void add_glyph_paths(Sheet& sheet, const GlyphPaths& paths, const PixelBox& box, int unit,
                     bool fill, uint8_t grey);
void add_code_label(Sheet& sheet, int32_t code, const PixelBox& box);

// The font's glyph of `code` on a grid area of `unit` pixels a grid point,
// in the given style; nothing for a code the font lacks.
void add_font_glyph(Sheet& sheet, const FontView& font, int32_t code, const PixelBox& box, int unit,
                    const GlyphStyle& style);

// The sheet of the characters `chars`, which must lie in the font's range;
// codes that the font beside lacks leave its grid empty.
Sheet layout_sheet(const FontView& font, const FontView* beside, CharRange chars, int size,
                   const GlyphStyle& style);

} // namespace quilmar::toolkit
