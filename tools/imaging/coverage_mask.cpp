/*
 * Collects the antialiased coverage of outlines in a box of signed sums, then blends it onto a
 * grey picture. The constructor fixes the box; each add or take_away has FreeType render an
 * outline, whose spans come back through add_spans with the current sign; paint_onto cuts the sums
 * to 0 to 255. Painting comes last, since the sums mean little until every piece is in.
 */
#include "imaging/coverage_mask.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "imaging/freetype_library.hpp"

#include FT_OUTLINE_H

namespace quilmar::imaging {
namespace {

// Leaves room in int16_t: one more full span makes at most 16384 + 255 = 16639 before the cut.
constexpr int LARGEST_SUM = 16384;

} // namespace

CoverageMask::CoverageMask(const GreyImage& picture, PictureRows rows, const FT_BBox& area) {
    // Whole pixels that the area touches, one more on every side for the
    // rasterizer's rounding, within the picture's rows. FreeType's rows
    // count from the bottom.
    const FT_Pos lowest = picture.height - rows.end;
    const FT_Pos above_highest = picture.height - rows.first;
    // Shifting by 6 rounds 26.6 values down to whole pixels: xMin 130 gives 2 - 1 = 1 and xMax 200
    // gives 3 + 2 = 5, exclusive.
    box_.xMin = std::clamp<FT_Pos>((area.xMin >> 6) - 1, 0, picture.width);
    box_.yMin = std::clamp<FT_Pos>((area.yMin >> 6) - 1, lowest, above_highest);
    // Clamping from box_.xMin up keeps the width from going negative; an area outside the picture
    // gives zero and an empty mask.
    box_.xMax = std::clamp<FT_Pos>((area.xMax >> 6) + 2, box_.xMin, picture.width);
    box_.yMax = std::clamp<FT_Pos>((area.yMax >> 6) + 2, box_.yMin, above_highest);
    width_ = static_cast<int>(box_.xMax - box_.xMin);
    coverage_.assign(static_cast<size_t>(width_) * static_cast<size_t>(box_.yMax - box_.yMin), 0);
}

void CoverageMask::add_spans(int y, int count, const FT_Span* spans, void* user) {
    auto* mask = static_cast<CoverageMask*>(user);
    if (y < mask->box_.yMin || y >= mask->box_.yMax) {
        return;
    }
    int16_t* row = mask->coverage_.data() + static_cast<size_t>(y - mask->box_.yMin) * mask->width_;
    for (int i = 0; i < count; ++i) {
        // Cut to the box, as the index into `row` must stay inside it.
        const long first = std::max<long>(spans[i].x, mask->box_.xMin);
        const long end = std::min<long>(spans[i].x + spans[i].len, mask->box_.xMax);
        const int change = mask->sign_ * spans[i].coverage;
        for (long x = first; x < end; ++x) {
            int16_t& pixel = row[x - mask->box_.xMin];
            pixel = static_cast<int16_t>(std::min(pixel + change, LARGEST_SUM));
        }
    }
}

void CoverageMask::add(FT_Library library, FT_Outline& outline) {
    render(library, outline, 1);
}

void CoverageMask::take_away(FT_Library library, FT_Outline& outline) {
    render(library, outline, -1);
}

void CoverageMask::render(FT_Library library, FT_Outline& outline, int sign) {
    if (empty()) {
        return;
    }
    // Set before rendering, because add_spans gets nothing but the mask through `user`.
    sign_ = sign;
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &CoverageMask::add_spans;
    params.user = this;
    params.clip_box = box_;
    check_freetype(FT_Outline_Render(library, &outline, &params), "render an outline");
}

void CoverageMask::paint_onto(GreyImage& picture, uint8_t grey) const {
    const auto rows = static_cast<int>(box_.yMax - box_.yMin);
    for (int r = 0; r < rows; ++r) {
        const int16_t* sums = coverage_.data() + static_cast<size_t>(r) * width_;
        // Flips the row: with height 100 and yMin 80, r = 0 is picture row 19.
        const int picture_row = picture.height - 1 - static_cast<int>(box_.yMin) - r;
        for (int i = 0; i < width_; ++i) {
            const int coverage = std::clamp<int>(sums[i], 0, 255);
            if (coverage != 0) {
                uint8_t& pixel = picture.at(static_cast<int>(box_.xMin) + i, picture_row);
                // Grey 0 at coverage 128 takes a pixel of 255 to 127.
                pixel =
                    static_cast<uint8_t>(pixel + std::lround((grey - pixel) * coverage / 255.0));
            }
        }
    }
}

} // namespace quilmar::imaging
