#include "imaging/sheet_raster.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "imaging/coverage_mask.hpp"
#include "imaging/freetype_library.hpp"
#include "imaging/outline_buffer.hpp"
#include "imaging/path_stroke.hpp"
#include "platform/worker_pool.hpp"

#include FT_OUTLINE_H

namespace quilmar::imaging {
namespace {

using toolkit::Path;
using toolkit::Point;
using toolkit::Segment;
using toolkit::Shape;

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

// The shape's paths in 26.6 pixels, for the stroker.
PixelPath pixel_path(const Path& path, const PixelMapping& map) {
    PixelPath pixels;
    pixels.start = map(path.start);
    pixels.closed = path.closed();
    for (const Segment& segment : path.segments) {
        PixelSegment& added = pixels.segments.emplace_back();
        added.curve = segment.curve;
        if (segment.curve) {
            added.control1 = map(segment.control1);
            added.control2 = map(segment.control2);
        }
        added.end = map(segment.end);
    }
    return pixels;
}

// What one worker draws: its rows of the picture, with its own FreeType.
struct Canvas {
    FT_Library library;
    GreyImage& image;
    PictureRows rows;
};

void paint_outline(const Canvas& canvas, FT_Outline& outline, const Shape& shape) {
    FT_BBox area;
    FT_Outline_Get_CBox(&outline, &area);
    CoverageMask mask(canvas.image, canvas.rows, area);
    mask.add(canvas.library, outline);
    mask.paint_onto(canvas.image, shape.grey);
}

// The paths as one outline, for filling: each contour FreeType closes by
// itself, so a closed path leaves out its last point, the start again.
void fill(const Canvas& canvas, const Shape& shape) {
    const PixelMapping map(shape.placement, canvas.image.height);
    size_t point_count = 0;
    size_t contour_count = 0;
    for (const Path& path : shape.paths) {
        if (!path.segments.empty()) {
            point_count += 1;
            for (const Segment& segment : path.segments) {
                point_count += segment.curve ? 3 : 1;
            }
            ++contour_count;
        }
    }
    if (point_count > FT_OUTLINE_POINTS_MAX || contour_count > FT_OUTLINE_CONTOURS_MAX) {
        throw std::runtime_error("a glyph has too many points to fill");
    }
    OutlineBuffer buffer;
    buffer.reserve(point_count, contour_count);
    FT_Outline& outline = buffer.outline();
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
    paint_outline(canvas, outline, shape);
}

// A path of one point is a dot as wide as the stroke: a circle of four
// cubic arcs, each control point 0.5523 radii out along the tangent.
void dot(const Canvas& canvas, Point at, const Shape& shape) {
    constexpr double KAPPA = 0.5523;
    const FT_Vector centre = PixelMapping(shape.placement, canvas.image.height)(at);
    const double r = shape.stroke_width * 32; // half the width, in 26.6
    const double k = KAPPA * r;
    const double offsets[12][2] = {{r, 0},  {r, k},   {k, r},   {0, r},  {-k, r}, {-r, k},
                                   {-r, 0}, {-r, -k}, {-k, -r}, {0, -r}, {k, -r}, {r, -k}};
    OutlineBuffer buffer;
    buffer.reserve(12, 1);
    FT_Outline& outline = buffer.outline();
    for (int i = 0; i < 12; ++i) {
        outline.points[i] = {centre.x + std::lround(offsets[i][0]),
                             centre.y + std::lround(offsets[i][1])};
        outline.tags[i] = i % 3 == 0 ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC;
    }
    outline.n_points = 12;
    outline.n_contours = 1;
    outline.contours[0] = 11;
    paint_outline(canvas, outline, shape);
}

// Each path as a chain of lines and curves with round ends and joins; a
// path that closes on itself is stroked as a closed loop.
void stroke(const Canvas& canvas, const Shape& shape) {
    const PixelMapping map(shape.placement, canvas.image.height);
    PathStroker stroker(canvas.library, shape.stroke_width);
    const auto half_width = static_cast<FT_Pos>(std::ceil(shape.stroke_width * 32));
    for (const Path& path : shape.paths) {
        if (path.segments.empty()) {
            dot(canvas, path.start, shape);
            continue;
        }
        const PixelPath pixels = pixel_path(path, map);
        FT_BBox area = control_box(pixels);
        area.xMin -= half_width;
        area.yMin -= half_width;
        area.xMax += half_width;
        area.yMax += half_width;
        CoverageMask mask(canvas.image, canvas.rows, area);
        if (!mask.empty()) {
            stroker.stroke(pixels, mask);
            mask.paint_onto(canvas.image, shape.grey);
        }
    }
}

void draw_rows(const Canvas& canvas, const toolkit::Sheet& sheet) {
    for (const Shape& shape : sheet.shapes) {
        if (shape.paint == toolkit::Paint::FILL) {
            fill(canvas, shape);
        } else {
            stroke(canvas, shape);
        }
    }
}

// Below this many segments in a sheet a thread costs more than it saves.
constexpr size_t SEGMENTS_PER_THREAD = 20000;
// Bands of the picture that the threads take one by one: a few for each
// thread, so that one with dense glyphs does not hold up the rest, but
// none so thin that the same path is stroked in many of them.
constexpr int BANDS_PER_THREAD = 4;
constexpr int LEAST_BAND_ROWS = 64;

unsigned threads_for(const toolkit::Sheet& sheet) {
    size_t segments = 0;
    for (const Shape& shape : sheet.shapes) {
        for (const Path& path : shape.paths) {
            segments += path.segments.size();
        }
    }
    return static_cast<unsigned>(
        std::clamp<size_t>(segments / SEGMENTS_PER_THREAD, 1, usable_processors()));
}

} // namespace

// Each pixel of the picture lies in one band, and its band's worker draws
// every shape of the sheet over it in the sheet's order, exactly as one
// thread alone would: FreeType renders a row the same whichever other
// rows it renders with it.
GreyImage rasterize_sheet(const toolkit::Sheet& sheet) {
    GreyImage image(sheet.width, sheet.height, 255);
    WorkerPool pool(threads_for(sheet));
    // One thread draws the picture whole, several share it out in bands.
    const int bands = pool.threads() == 1
                          ? 1
                          : std::clamp(image.height / LEAST_BAND_ROWS, 1,
                                       static_cast<int>(pool.threads()) * BANDS_PER_THREAD);
    std::vector<std::optional<FreeTypeLibrary>> libraries(pool.threads());
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    std::atomic<int> drawn = 0;
    const WorkerPool::Task draw_band = [&](unsigned worker, int32_t band) {
        try {
            if (!libraries[worker]) {
                libraries[worker].emplace();
            }
            const PictureRows rows{static_cast<int>(int64_t{image.height} * band / bands),
                                   static_cast<int>(int64_t{image.height} * (band + 1) / bands)};
            draw_rows({libraries[worker]->get(), image, rows}, sheet);
        } catch (...) {
            failures[static_cast<size_t>(band)] = std::current_exception();
        }
        drawn.fetch_add(1);
    };
    pool.open(draw_band);
    pool.ready_up_to(bands);
    pool.help_until([&] { return drawn.load() == bands; });
    pool.close();
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return image;
}

} // namespace quilmar::imaging
