#include "imaging/sheet_raster.hpp"

#include <cmath>
#include <new>
#include <stdexcept>

#include "imaging/freetype_library.hpp"

#include FT_OUTLINE_H
#include FT_STROKER_H

namespace quilmar::imaging {
namespace {

using toolkit::Path;
using toolkit::Point;
using toolkit::Segment;
using toolkit::Shape;

// Memory that FreeType finds none of is memory that ran out, as anywhere.
void check(FT_Error error, const char* what) {
    if (error == FT_Err_Out_Of_Memory) {
        throw std::bad_alloc();
    }
    if (error != 0) {
        throw std::runtime_error(std::string("FreeType cannot ") + what);
    }
}

// Shape coordinates to FreeType's 26.6 pixels, whose y grows upwards from
// the bottom of the picture.
class PixelMapping {
  public:
    PixelMapping(const toolkit::Placement& placement, int picture_height)
        : at_(placement), height_(picture_height) {}

    FT_Vector operator()(Point p) const {
        const double x = at_.offset_x + p.x * at_.scale;
        const double y_down =
            at_.y_up ? at_.offset_y - p.y * at_.scale : at_.offset_y + p.y * at_.scale;
        return {std::lround(x * 64), std::lround((height_ - y_down) * 64)};
    }

  private:
    toolkit::Placement at_;
    int height_;
};

// An outline that FreeType allocated, freed with it.
class OwnedOutline {
  public:
    OwnedOutline(FT_Library library, FT_UInt points, FT_Int contours) : library_(library) {
        check(FT_Outline_New(library, points, contours, &outline), "make an outline");
    }
    ~OwnedOutline() { FT_Outline_Done(library_, &outline); }
    OwnedOutline(const OwnedOutline&) = delete;
    OwnedOutline& operator=(const OwnedOutline&) = delete;

    FT_Outline outline;

  private:
    FT_Library library_;
};

// Blends the rasterizer's coverage spans in one grey onto the picture.
struct SpanPainter {
    GreyImage* image;
    int grey;

    static void paint(int y, int count, const FT_Span* spans, void* user) {
        const auto* painter = static_cast<const SpanPainter*>(user);
        GreyImage& image = *painter->image;
        const int row = image.height - 1 - y;
        if (row < 0 || row >= image.height) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            for (int x = spans[i].x; x < spans[i].x + spans[i].len && x < image.width; ++x) {
                uint8_t& pixel = image.at(x, row);
                pixel = static_cast<uint8_t>(
                    pixel + std::lround((painter->grey - pixel) * spans[i].coverage / 255.0));
            }
        }
    }
};

void render(FT_Library library, FT_Outline& outline, GreyImage& image, uint8_t grey) {
    SpanPainter painter{&image, grey};
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &SpanPainter::paint;
    params.user = &painter;
    params.clip_box = {0, 0, image.width, image.height};
    check(FT_Outline_Render(library, &outline, &params), "render an outline");
}

// The paths as one outline, for filling: each contour FreeType closes by
// itself, so a closed path leaves out its last point, the start again.
void fill(FT_Library library, const Shape& shape, GreyImage& image) {
    const PixelMapping map(shape.placement, image.height);
    size_t point_count = 0;
    size_t contour_count = 0;
    for (const Path& path : shape.paths) {
        if (!path.segments.empty()) {
            point_count += 1 + 3 * path.segments.size();
            ++contour_count;
        }
    }
    if (point_count > FT_OUTLINE_POINTS_MAX) {
        throw std::runtime_error("a glyph has too many points to fill");
    }
    OwnedOutline owned(library, static_cast<FT_UInt>(point_count),
                       static_cast<FT_Int>(contour_count));
    FT_Outline& outline = owned.outline;
    outline.n_points = 0;
    outline.n_contours = 0;
    const auto add = [&](Point p, char tag) {
        outline.points[outline.n_points] = map(p);
        outline.tags[outline.n_points] = tag;
        ++outline.n_points;
    };
    for (const Path& path : shape.paths) {
        if (path.segments.empty()) {
            continue;
        }
        add(path.start, FT_CURVE_TAG_ON);
        for (const Segment& segment : path.segments) {
            if (segment.curve) {
                add(segment.control1, FT_CURVE_TAG_CUBIC);
                add(segment.control2, FT_CURVE_TAG_CUBIC);
            }
            add(segment.end, FT_CURVE_TAG_ON);
        }
        if (path.closed()) {
            --outline.n_points;
        }
        outline.contours[outline.n_contours++] = static_cast<short>(outline.n_points - 1);
    }
    render(library, outline, image, shape.grey);
}

class OwnedStroker {
  public:
    explicit OwnedStroker(FT_Library library) {
        check(FT_Stroker_New(library, &stroker), "make a stroker");
    }
    ~OwnedStroker() { FT_Stroker_Done(stroker); }
    OwnedStroker(const OwnedStroker&) = delete;
    OwnedStroker& operator=(const OwnedStroker&) = delete;

    FT_Stroker stroker = nullptr;
};

// A path as a chain of lines and curves with round ends and joins; a path
// that closes on itself is stroked as a closed loop. One path at a time
// keeps each stroked outline within FreeType's outline size.
void stroke_path(FT_Library library, const Path& path, const Shape& shape, GreyImage& image) {
    const PixelMapping map(shape.placement, image.height);
    OwnedStroker owned(library);
    FT_Stroker stroker = owned.stroker;
    FT_Stroker_Set(stroker, std::lround(shape.stroke_width * 32), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Vector start = map(path.start);
    check(FT_Stroker_BeginSubPath(stroker, &start, !path.closed()), "stroke a path");
    for (const Segment& segment : path.segments) {
        FT_Vector end = map(segment.end);
        if (segment.curve) {
            FT_Vector c1 = map(segment.control1);
            FT_Vector c2 = map(segment.control2);
            check(FT_Stroker_CubicTo(stroker, &c1, &c2, &end), "stroke a curve");
        } else {
            check(FT_Stroker_LineTo(stroker, &end), "stroke a line");
        }
    }
    check(FT_Stroker_EndSubPath(stroker), "stroke a path");
    FT_UInt points = 0;
    FT_UInt contours = 0;
    check(FT_Stroker_GetCounts(stroker, &points, &contours), "stroke a path this long");
    OwnedOutline owned_outline(library, points, static_cast<FT_Int>(contours));
    FT_Outline& outline = owned_outline.outline;
    outline.n_points = 0;
    outline.n_contours = 0;
    FT_Stroker_Export(stroker, &outline);
    render(library, outline, image, shape.grey);
}

// A path of one point is a dot as wide as the stroke: a circle of four
// cubic arcs, each control point 0.5523 radii out along the tangent.
void dot(FT_Library library, Point at, const Shape& shape, GreyImage& image) {
    constexpr double KAPPA = 0.5523;
    const FT_Vector centre = PixelMapping(shape.placement, image.height)(at);
    const double r = shape.stroke_width * 32; // half the width, in 26.6
    const double k = KAPPA * r;
    const double offsets[12][2] = {{r, 0},  {r, k},   {k, r},   {0, r},  {-k, r}, {-r, k},
                                   {-r, 0}, {-r, -k}, {-k, -r}, {0, -r}, {k, -r}, {r, -k}};
    OwnedOutline owned(library, 12, 1);
    FT_Outline& outline = owned.outline;
    for (int i = 0; i < 12; ++i) {
        outline.points[i] = {centre.x + std::lround(offsets[i][0]),
                             centre.y + std::lround(offsets[i][1])};
        outline.tags[i] = i % 3 == 0 ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC;
    }
    outline.contours[0] = 11;
    render(library, outline, image, shape.grey);
}

void stroke(FT_Library library, const Shape& shape, GreyImage& image) {
    for (const Path& path : shape.paths) {
        if (path.segments.empty()) {
            dot(library, path.start, shape, image);
        } else {
            stroke_path(library, path, shape, image);
        }
    }
}

} // namespace

GreyImage rasterize_sheet(const toolkit::Sheet& sheet) {
    const FreeTypeLibrary library;
    GreyImage image(sheet.width, sheet.height, 255);
    for (const Shape& shape : sheet.shapes) {
        if (shape.paint == toolkit::Paint::FILL) {
            fill(library.get(), shape, image);
        } else {
            stroke(library.get(), shape, image);
        }
    }
    return image;
}

} // namespace quilmar::imaging
