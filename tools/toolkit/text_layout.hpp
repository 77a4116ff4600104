// A text set in a font's glyphs as on a typewriter: the format holds no
// advance widths, so every character takes one cell as large as the grid,
// one after another with no gap, in lines. Across the picture, lines run
// left to right and follow each other downwards; stacked, they run top to
// bottom and follow each other leftwards, which is how text set in a font
// turned a quarter turn clockwise reads.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/font_view.hpp"
#include "toolkit/sheet_layout.hpp"

namespace quilmar::toolkit {

// Character codes, line by line.
using TextLines = std::vector<std::vector<int32_t>>;

// The characters split into lines at each line feed (U+000A), which takes
// no cell, and each line broken after `columns` cells when that is more
// than 0.
TextLines text_lines(const std::u32string& text, int columns);

enum class TextDirection { ACROSS, STACKED };

class TextGeometry {
  public:
    // Grid points of as many whole pixels as fit `size` into the longer
    // grid side, as on the sheet. Throws std::invalid_argument when the
    // picture would be too large to draw.
    TextGeometry(const FontHeader& font, const TextLines& lines, int size, TextDirection direction);

    int unit() const { return unit_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The grid area of the character at `position` in line `line`.
    PixelBox cell_box(size_t line, size_t position) const;

  private:
    int unit_;
    int cell_width_;
    int cell_height_;
    int line_count_;
    TextDirection direction_;
    int width_;
    int height_;
};

// The picture of the lines; a code the font lacks leaves its cell empty.
Sheet layout_text(const FontView& font, const TextLines& lines, int size, TextDirection direction,
                  const GlyphStyle& style);

} // namespace quilmar::toolkit
