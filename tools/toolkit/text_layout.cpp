/*
 * Places text on a picture in equal cells. text_lines first splits the text into lines of codes,
 * TextGeometry then works out the cell size and picture size from those lines, and layout_text
 * asks it for the box of each character while adding glyphs to the sheet. The geometry has to be
 * built from the same lines that are drawn, since its boxes are not checked against the picture.
 */
#include "toolkit/text_layout.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace quilmar::toolkit {
namespace {

constexpr int MARGIN = 6; // around the text, in pixels
constexpr int64_t MAX_TEXT_PIXELS = int64_t{1} << 26;

size_t longest_line(const TextLines& lines) {
    size_t longest = 0;
    for (const std::vector<int32_t>& line : lines) {
        longest = std::max(longest, line.size());
    }
    return longest;
}

} // namespace

TextLines text_lines(const std::u32string& text, int columns) {
    // Starting with one line keeps lines.back() valid, so an empty text still gives one empty
    // line.
    TextLines lines(1);
    for (char32_t c : text) {
        if (c == U'\n') {
            lines.emplace_back();
            continue;
        }
        // The break waits for the next character, so a full line followed by a line feed leaves no
        // empty line between: with 3 columns, "abc\nd" gives "abc" and "d".
        if (columns > 0 && lines.back().size() == static_cast<size_t>(columns)) {
            lines.emplace_back();
        }
        lines.back().push_back(static_cast<int32_t>(c));
    }
    return lines;
}

TextGeometry::TextGeometry(const FontHeader& font, const TextLines& lines, int size,
                           TextDirection direction)
    : unit_(pixels_per_grid_point(size, std::max(font.grid_width, font.grid_height))),
      cell_width_(font.grid_width * unit_), cell_height_(font.grid_height * unit_),
      line_count_(static_cast<int>(std::min<size_t>(lines.size(), MAX_TEXT_PIXELS))),
      direction_(direction) {
    // Both counts are capped at MAX_TEXT_PIXELS before they are multiplied, so the 64-bit products
    // below cannot overflow. A capped count still fails the size check as long as a cell is at
    // least one pixel wide and high.
    const int64_t along =
        static_cast<int64_t>(std::min<size_t>(longest_line(lines), MAX_TEXT_PIXELS));
    const bool across = direction == TextDirection::ACROSS;
    // Across, 2 lines of at most 10 characters in cells of 16 x 32 pixels give 12 + 160 = 172 by
    // 12 + 64 = 76.
    const int64_t w = 2 * MARGIN + (across ? along : line_count_) * cell_width_;
    const int64_t h = 2 * MARGIN + (across ? line_count_ : along) * cell_height_;
    // Each side first, so that the product cannot overflow.
    if (w > MAX_TEXT_PIXELS || h > MAX_TEXT_PIXELS || w * h > MAX_TEXT_PIXELS) {
        throw std::invalid_argument("the picture would be " + std::to_string(w) + " x " +
                                    std::to_string(h) + " pixels, too large to draw");
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
}

PixelBox TextGeometry::cell_box(size_t line, size_t position) const {
    const int l = static_cast<int>(line);
    const int p = static_cast<int>(position);
    if (direction_ == TextDirection::ACROSS) {
        return {MARGIN + p * cell_width_, MARGIN + l * cell_height_, cell_width_, cell_height_};
    }
    return {MARGIN + (line_count_ - 1 - l) * cell_width_, MARGIN + p * cell_height_, cell_width_,
            cell_height_};
}

Sheet layout_text(const FontView& font, const TextLines& lines, int size, TextDirection direction,
                  const GlyphStyle& style) {
    const TextGeometry geometry(font.header, lines, size, direction);
    Sheet sheet;
    sheet.width = geometry.width();
    sheet.height = geometry.height();
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t p = 0; p < lines[l].size(); ++p) {
            add_font_glyph(sheet, font, lines[l][p], geometry.cell_box(l, p), geometry.unit(),
                           style);
        }
    }
    return sheet;
}

} // namespace quilmar::toolkit
