// The ink of one path or glyph before it goes onto the picture: a box of
// coverage values (255 full) in FreeType's pixel rows, y upwards. Outlines
// rendered into it add up, as the parts of one outline do when FreeType
// fills it by the non-zero rule, and one may be taken away again: the
// pieces of a long stroke, added, less the segments that two of them
// share, cover the pixels as the stroke in one outline would. The sum,
// cut to 0 to 255, blends onto the picture once.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/freetype_library.hpp"
#include "imaging/grey_image.hpp"

#include FT_IMAGE_H

namespace quilmar::imaging {

// Rows `first` to `end` - 1 of a picture, counted from the top.
struct PictureRows {
    int first = 0;
    int end = 0;
};

class CoverageMask {
  public:
    // The pixels of `picture`, in its `rows`, that lie within `area`, in
    // 26.6 coordinates whose y grows upwards from the picture's bottom.
    CoverageMask(const GreyImage& picture, PictureRows rows, const FT_BBox& area);

    // No pixel to cover: the area lies outside the rows.
    bool empty() const { return coverage_.empty(); }

    // Both throw std::runtime_error if FreeType cannot render the outline.
    void add(FT_Library library, FT_Outline& outline);
    void take_away(FT_Library library, FT_Outline& outline);

    // Every covered pixel moves toward `grey` by its coverage.
    void paint_onto(GreyImage& picture, uint8_t grey) const;

  private:
    void render(FT_Library library, FT_Outline& outline, int sign);
    static void add_spans(int y, int count, const FT_Span* spans, void* user);

    FT_BBox box_{}; // in whole pixels, max exclusive
    int width_ = 0;
    // Rows from box_.yMin up. A sum this large is full coverage whatever
    // is taken away from it later, so it stops growing there.
    std::vector<int16_t> coverage_;
    int sign_ = 1; // of the outline being rendered
};

} // namespace quilmar::imaging
