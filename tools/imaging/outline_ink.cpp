/*
 * Measures a glyph's filled area by having FreeType rasterize it without a bitmap. The glyph's
 * points are counted first, since a FreeType outline is allocated at a fixed size. The outline is
 * then filled contour by contour and rendered, with add_spans summing the coverage as FreeType
 * hands over its spans.
 */
#include "imaging/outline_ink.hpp"

#include <stdexcept>

#include "imaging/freetype_library.hpp"

#include FT_OUTLINE_H

namespace quilmar::imaging {
namespace {

// An outline that FreeType allocated, freed with it.
class OwnedOutline {
  public:
    OwnedOutline(FT_Library library, FT_UInt points, FT_Int contours) : library_(library) {
        check_freetype(FT_Outline_New(library, points, contours, &outline), "make an outline");
        // FT_Outline_New sets these to the sizes allocated. Here they count what has been added,
        // so add() writes from the start; callers must not add more than they asked room for.
        outline.n_points = 0;
        outline.n_contours = 0;
    }
    ~OwnedOutline() { FT_Outline_Done(library_, &outline); }
    OwnedOutline(const OwnedOutline&) = delete;
    OwnedOutline& operator=(const OwnedOutline&) = delete;

    void add(Vec p, char tag) {
        constexpr double SCALE = INK_PIXELS_PER_UNIT * 64.0; // 26.6 pixels
        // One unit is 8 * 64 = 512, so 1.5 becomes 768.
        outline.points[outline.n_points] = {std::lround(p.x * SCALE), std::lround(p.y * SCALE)};
        outline.tags[outline.n_points] = tag;
        ++outline.n_points;
    }
    void end_contour() {
        // FreeType wants the index of each contour's last point, so this is called after the
        // contour's points are added.
        outline.contours[outline.n_contours++] = static_cast<short>(outline.n_points - 1);
    }

    FT_Outline outline;

  private:
    FT_Library library_;
};

// Adds up the coverage of every span, wherever it lies: nothing is drawn.
void add_spans(int, int count, const FT_Span* spans, void* user) {
    double& covered = *static_cast<double*>(user);
    for (int i = 0; i < count; ++i) {
        covered += double(spans[i].len) * spans[i].coverage;
    }
}

} // namespace

std::optional<double> ink_area(FT_Library library, const SourceGlyph& glyph) {
    size_t points = 0;
    for (const SourceContour& contour : glyph) {
        points += 1;
        for (const SourceSegment& segment : contour.segments) {
            points += segment.curve ? 3 : 1;
        }
    }
    // No points means a known area of 0, unlike a glyph too large to measure.
    if (points == 0) {
        return 0;
    }
    if (points > FT_OUTLINE_POINTS_MAX || glyph.size() > FT_OUTLINE_CONTOURS_MAX) {
        return std::nullopt;
    }
    OwnedOutline owned(library, static_cast<FT_UInt>(points), static_cast<FT_Int>(glyph.size()));
    for (const SourceContour& contour : glyph) {
        owned.add(contour.start, FT_CURVE_TAG_ON);
        for (const SourceSegment& segment : contour.segments) {
            if (segment.curve) {
                owned.add(segment.control1, FT_CURVE_TAG_CUBIC);
                owned.add(segment.control2, FT_CURVE_TAG_CUBIC);
            }
            owned.add(segment.end, FT_CURVE_TAG_ON);
        }
        owned.end_contour();
    }
    double covered = 0;
    FT_Raster_Params params{};
    params.source = &owned.outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = &add_spans;
    params.user = &covered;
    check_freetype(FT_Outline_Render(library, &owned.outline, &params), "measure a glyph's ink");
    // A full pixel has coverage 255: a full unit square sums to 64 * 255 = 16320, which gives 1.
    return covered / 255.0 / (INK_PIXELS_PER_UNIT * INK_PIXELS_PER_UNIT);
}

} // namespace quilmar::imaging
