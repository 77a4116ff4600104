/*
 * Draws two fonts' glyphs for a list of codes, one cell per code. comparison_geometry alone
 * decides where the cells lie, and comparison_sheet takes its boxes and unit from it, so the same
 * headers, codes and size give a caller the boxes that were drawn.
 */
#include "toolkit/comparison_sheet.hpp"

#include <algorithm>

#include "toolkit/font_comparison.hpp"

namespace quilmar::toolkit {
namespace {

constexpr uint8_t GLYPH_GREY = 0;

void add_glyph_of(Sheet& sheet, const FontView& font, bool first, int32_t code, const PixelBox& box,
                  int unit, uint8_t grey) {
    if (code >= font.header.first_char && code <= font.header.last_char) {
        add_glyph_paths(sheet, glyph_paths(font, code, first), box, unit, false, grey);
    }
}

} // namespace

SheetGeometry comparison_geometry(const FontHeader& a, const FontHeader& b,
                                  const std::vector<int32_t>& codes, int size) {
    // One frame for both grids of a cell, labelled with the codes shown.
    FontHeader frame = a;
    // Width and height are chosen separately: grids of 24 by 36 and 30 by 20 give a frame of 30 by
    // 36.
    frame.grid_width = std::max(a.grid_width, b.grid_width);
    frame.grid_height = std::max(a.grid_height, b.grid_height);
    // front() and back() need at least one code; an empty list keeps the first font's range.
    if (!codes.empty()) {
        frame.first_char = static_cast<int16_t>(codes.front());
        frame.last_char = static_cast<int16_t>(codes.back());
    }
    return SheetGeometry(frame, &frame, static_cast<int32_t>(codes.size()), size);
}

Sheet comparison_sheet(const FontView& a, const FontView& b, const std::vector<int32_t>& codes,
                       int size) {
    const SheetGeometry geometry = comparison_geometry(a.header, b.header, codes, size);
    const int unit = geometry.unit();
    Sheet sheet;
    sheet.width = geometry.width();
    sheet.height = geometry.height();
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto n = static_cast<int32_t>(i);
        const PixelBox left = geometry.grid_box(n, false);
        const PixelBox right = geometry.grid_box(n, true);
        add_grid_border(sheet, left);
        add_grid_border(sheet, right);
        add_glyph_of(sheet, a, true, codes[i], left, unit, GLYPH_GREY);
        // Shapes are painted in the order they are added, so the grey glyph has to go in before
        // the black one that covers it.
        add_glyph_of(sheet, a, true, codes[i], right, unit, UNDERLAID_GREY);
        add_glyph_of(sheet, b, false, codes[i], right, unit, GLYPH_GREY);
        add_code_label(sheet, codes[i], geometry.label_box(n));
    }
    return sheet;
}

} // namespace quilmar::toolkit
