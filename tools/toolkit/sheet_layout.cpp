/*
 * Lays out glyphs in a table of cells, each with a glyph's grid, optionally the same code from a
 * second font beside it, and the code written underneath. SheetGeometry fixes all sizes first,
 * from both grids and the glyph count, and refuses a sheet that is too large. layout_sheet then
 * goes through the codes, asks the geometry for each cell's boxes and appends border, glyph and
 * label shapes to the sheet. Everything is kept as shapes with a placement; no pixel is drawn
 * here.
 */
#include "toolkit/sheet_layout.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "toolkit/path_commands.hpp"
#include "toolkit/point_markers.hpp"

namespace quilmar::toolkit {
namespace {

constexpr int PADDING = 6;           // around the grids of a cell, in pixels
constexpr int BESIDE_GAP = 8;        // between a glyph and the one beside it
constexpr int LABEL_GAP = 5;         // between the grids and the code under them
constexpr double LABEL_UNIT = 1.5;   // pixels per unit of the label digits
constexpr int LABEL_DIGIT_UNITS = 6; // a digit's advance; its strokes are 4 wide, 6 high
constexpr int LABEL_HEIGHT = 10;     // 6 units and the strokes' width
constexpr int COLUMNS = 16;          // cells in a row; half as many with a font beside
// That is 67108864 pixels; a sheet of 8192 x 8192 just fits.
constexpr int64_t MAX_SHEET_PIXELS = int64_t{1} << 26;

constexpr uint8_t GLYPH_GREY = 0;
constexpr uint8_t BORDER_GREY = 200;
constexpr uint8_t LABEL_GREY = 90;

// The digits of the labels as strokes, y downwards, 4 units wide and 6 high.
GlyphPaths label_digit(char c) {
    // Joins the points with straight segments. The list needs at least one point, since the first
    // becomes the path's start.
    const auto chain = [](std::initializer_list<Point> points) {
        Path path{*points.begin(), {}};
        for (auto p = points.begin() + 1; p != points.end(); ++p) {
            path.segments.push_back({false, {}, {}, *p});
        }
        return path;
    };
    switch (c) {
    case '0':
        return {chain({{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}})};
    case '1':
        return {chain({{1, 1}, {2, 0}, {2, 6}})};
    case '2':
        return {chain({{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 6}, {4, 6}})};
    case '3':
        return {chain({{0, 0}, {4, 0}, {4, 6}, {0, 6}}), chain({{0, 3}, {4, 3}})};
    case '4':
        return {chain({{0, 0}, {0, 3}, {4, 3}}), chain({{4, 0}, {4, 6}})};
    case '5':
        return {chain({{4, 0}, {0, 0}, {0, 3}, {4, 3}, {4, 6}, {0, 6}})};
    case '6':
        return {chain({{4, 0}, {0, 0}, {0, 6}, {4, 6}, {4, 3}, {0, 3}})};
    case '7':
        return {chain({{0, 0}, {4, 0}, {4, 6}})};
    case '8':
        return {chain({{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}), chain({{0, 3}, {4, 3}})};
    case '9':
        return {chain({{4, 3}, {0, 3}, {0, 0}, {4, 0}, {4, 6}, {0, 6}})};
    default: // the minus of a negative code
        return {chain({{0, 3}, {3, 3}})};
    }
}

// A minus takes as much room as a digit: -12 has three characters, so 3 * 6 * 1.5 = 27 pixels.
int label_width(int32_t code) {
    const auto digits = static_cast<double>(std::to_string(code).size());
    return static_cast<int>(std::ceil(digits * LABEL_DIGIT_UNITS * LABEL_UNIT));
}

// The paths stroked `stroke_width` pixels wide, or filled.
void add_paths(Sheet& sheet, const GlyphPaths& paths, const PixelBox& box, int unit, bool fill,
               uint8_t grey, double stroke_width) {
    Shape stroked;
    // The origin is the middle of the bottom left square, the same place spot_of in
    // point_markers.cpp computes, so that markers land on the outline. With a box at 6, 6 that is
    // 160 high and a unit of 10, it lies at 11, 161.
    stroked.placement = {box.left + unit / 2.0, box.top + box.height - unit / 2.0, double(unit),
                         true};
    stroked.stroke_width = stroke_width;
    stroked.grey = grey;
    // Copied while still without paths, so both shapes share placement and grey and differ only in
    // paint.
    Shape filled = stroked;
    filled.paint = Paint::FILL;
    // An open path has no inside, so it is stroked even when a fill is asked for.
    for (const Path& path : paths) {
        (fill && path.closed() ? filled : stroked).paths.push_back(path);
    }
    for (Shape* shape : {&filled, &stroked}) {
        if (!shape->paths.empty()) {
            sheet.shapes.push_back(std::move(*shape));
        }
    }
}

} // namespace

// The division rounds down: size 200 for a side of 64 gives 3, a grid of 192 pixels. A side longer
// than the size still gets 1 pixel a point, so the grid may then exceed the size asked for. The
// side must not be 0.
int pixels_per_grid_point(int size, int longest_side) {
    return std::max(1, size / longest_side);
}

// The light rectangle just outside a grid area, on whole pixels.
void add_grid_border(Sheet& sheet, const PixelBox& box) {
    // One pixel more than the area, and placed half a pixel outside it: a box from 6 that is 160
    // wide gets its lines at 5.5 and 166.5, the middles of the pixel columns next to it.
    const int w = box.width + 1;
    const int h = box.height + 1;
    Path frame{{0, 0}, {}};
    for (Point p : {Point{w, 0}, Point{w, h}, Point{0, h}, Point{0, 0}}) {
        frame.segments.push_back({false, {}, {}, p});
    }
    Shape shape;
    shape.paths = {frame};
    shape.placement = {box.left - 0.5, box.top - 0.5, 1, false};
    shape.grey = BORDER_GREY;
    sheet.shapes.push_back(std::move(shape));
}

// Grid point (x, y) sits in the middle of its unit square, y upwards;
// strokes are three quarters of a square wide.
void add_glyph_paths(Sheet& sheet, const GlyphPaths& paths, const PixelBox& box, int unit,
                     bool fill, uint8_t grey) {
    add_paths(sheet, paths, box, unit, fill, grey, std::max(1.0, 0.75 * unit));
}

// Under the points the outline is a thin line, or a light fill, so that
// every point stays in sight.
void add_font_glyph(Sheet& sheet, const FontView& font, int32_t code, const PixelBox& box, int unit,
                    const GlyphStyle& style) {
    // Comes before the range test, so a code that the font lacks still shows its empty grid.
    if (style.grid_lines) {
        add_grid_lines(sheet, box, unit);
    }
    // Happens when the font beside covers other codes; the cell then stays without a glyph.
    if (code < font.header.first_char || code > font.header.last_char) {
        return;
    }
    const int32_t glyph_index = code - font.header.first_char;
    // Decoded once and used for both the paths and the markers.
    const Bytes record = font.record(glyph_index);
    const GlyphPaths paths = paths_of_record(font.format(), record, glyph_index);
    if (!style.points) {
        add_glyph_paths(sheet, paths, box, unit, style.fill, GLYPH_GREY);
        return;
    }
    add_paths(sheet, paths, box, unit, style.fill,
              style.fill ? FILLED_UNDER_POINTS_GREY : OUTLINE_UNDER_POINTS_GREY,
              outline_under_points_width(unit));
    // Added after the outline, which has to lie under the markers.
    add_point_markers(sheet, commands_of_record(font.format(), record, glyph_index), box, unit);
}

void add_code_label(Sheet& sheet, int32_t code, const PixelBox& box) {
    Shape label;
    label.stroke_width = 1.2;
    label.grey = LABEL_GREY;
    // The one pixel of inset leaves room for the half of the stroke, 0.6 pixels, that falls
    // outside the digit's own lines.
    label.placement = {box.left + 1.0, box.top + 1.0, LABEL_UNIT, false};
    int advance = 0;
    for (char c : std::to_string(code)) {
        for (Path path : label_digit(c)) {
            // Only start and end points are shifted, which is enough because the digits have no
            // curves. The second digit begins 6 units along, at 9 pixels.
            path.start.x += advance;
            for (Segment& segment : path.segments) {
                segment.end.x += advance;
            }
            label.paths.push_back(path);
        }
        advance += LABEL_DIGIT_UNITS;
    }
    sheet.shapes.push_back(std::move(label));
}

SheetGeometry::SheetGeometry(const FontHeader& font, const FontHeader* beside, int32_t glyph_count,
                             int size) {
    // Both fonts share one unit, taken from the longest side of either, so their glyphs can be
    // compared in size. Sides of 64 and 100 at size 300 give a unit of 3, so grids of 192 and 300
    // pixels. Without a second font the 1 has no effect.
    const int longest =
        std::max<int>({font.grid_width, font.grid_height, beside ? beside->grid_width : 1,
                       beside ? beside->grid_height : 1});
    unit_ = pixels_per_grid_point(size, longest);
    font_box_ = {PADDING, PADDING, font.grid_width * unit_, font.grid_height * unit_};
    int grids_width = font_box_.width;
    int grids_height = font_box_.height;
    if (beside) {
        beside_box_ = {PADDING + font_box_.width + BESIDE_GAP, PADDING, beside->grid_width * unit_,
                       beside->grid_height * unit_};
        grids_width += BESIDE_GAP + beside_box_.width;
        grids_height = std::max(grids_height, beside_box_.height);
    }
    // No code between the first and the last is written with more characters than the longer of
    // these two, as length grows away from zero on either side.
    const int widest_label = std::max(label_width(font.first_char), label_width(font.last_char));
    cell_width_ = 2 * PADDING + std::max(grids_width, widest_label);
    // With grids 160 high the label starts at 6 + 160 + 5 = 171 and the cell is 171 + 10 + 6 = 187
    // high.
    label_top_ = PADDING + grids_height + LABEL_GAP;
    cell_height_ = label_top_ + LABEL_HEIGHT + PADDING;
    // At least one column even for no glyphs, since the next line divides by it.
    columns_ = std::min<int32_t>(std::max<int32_t>(glyph_count, 1), beside ? COLUMNS / 2 : COLUMNS);
    // Rounds up, so a partly filled last row counts: 95 glyphs in 16 columns need 110 / 16 = 6
    // rows.
    rows_ = std::max<int32_t>(1, (glyph_count + columns_ - 1) / columns_);
    // Multiplied in 64 bits, because the product of two int sides can pass the range of int.
    if (int64_t{width()} * height() > MAX_SHEET_PIXELS) {
        throw std::invalid_argument("the sheet would be " + std::to_string(width()) + " x " +
                                    std::to_string(height()) + " pixels, too large to draw");
    }
}

// Cells are filled row by row from n = 0: with 16 columns, n = 18 is column 2 of row 1.
PixelBox SheetGeometry::grid_box(int32_t n, bool beside) const {
    PixelBox box = beside ? beside_box_ : font_box_;
    box.left += (n % columns_) * cell_width_;
    box.top += (n / columns_) * cell_height_;
    return box;
}

// As wide as the cell between its paddings, so the label may run wider than the grid above it.
PixelBox SheetGeometry::label_box(int32_t n) const {
    return {PADDING + (n % columns_) * cell_width_, label_top_ + (n / columns_) * cell_height_,
            cell_width_ - 2 * PADDING, LABEL_HEIGHT};
}

Sheet layout_sheet(const FontView& font, const FontView* beside, CharRange chars, int size,
                   const GlyphStyle& style) {
    // Both ends of the range count: 32 to 126 makes 95 codes.
    const int32_t count = chars.last - chars.first + 1;
    const SheetGeometry geometry(font.header, beside ? &beside->header : nullptr, count, size);
    Sheet sheet;
    sheet.width = geometry.width();
    sheet.height = geometry.height();
    for (int32_t n = 0; n < count; ++n) {
        const int32_t code = chars.first + n;
        add_grid_border(sheet, geometry.grid_box(n, false));
        add_font_glyph(sheet, font, code, geometry.grid_box(n, false), geometry.unit(), style);
        if (beside) {
            add_grid_border(sheet, geometry.grid_box(n, true));
            add_font_glyph(sheet, *beside, code, geometry.grid_box(n, true), geometry.unit(),
                           style);
        }
        add_code_label(sheet, code, geometry.label_box(n));
    }
    return sheet;
}

} // namespace quilmar::toolkit
