#include "imaging/path_stroke.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "imaging/freetype_library.hpp"

#include FT_OUTLINE_H

namespace quilmar::imaging {
namespace {

// FreeType fills an outline row by row, keeping each row's cells in a
// list that it walks for every cell it adds, and it walks all of the
// outline again for every band of rows that its fixed memory holds. A
// stroke whose rows each cross it a few times costs little that way; the
// stroke of a long chain that crosses the rows back and forth costs rows
// times points, or worse. Such a chain, and one whose stroke would hold
// more points than an outline may, is stroked in short pieces instead.
// Four segments to a piece keep a piece's cells of a few rows within that
// memory, which was quickest in whole runs on such chains.
constexpr double CROWDED_ROW_CROSSINGS = 32;
constexpr size_t PIECE_SEGMENTS = 4;

// Whether the path crosses the rows of its box, on average, more often
// than a stroke in one piece is quick to fill: the rise and fall of its
// lines and of the curves' control polygons over the box's height.
bool crowded(const PixelPath& path) {
    double travel = 0;
    FT_Pos y = path.start.y;
    const auto to = [&](FT_Pos next) {
        travel += static_cast<double>(std::abs(next - y));
        y = next;
    };
    for (const PixelSegment& segment : path.segments) {
        if (segment.curve) {
            to(segment.control1.y);
            to(segment.control2.y);
        }
        to(segment.end.y);
    }
    const FT_BBox box = control_box(path);
    return travel > CROWDED_ROW_CROSSINGS * static_cast<double>(box.yMax - box.yMin + 64);
}

} // namespace

FT_BBox control_box(const PixelPath& path) {
    FT_BBox box{path.start.x, path.start.y, path.start.x, path.start.y};
    const auto take = [&box](const FT_Vector& p) {
        box.xMin = std::min(box.xMin, p.x);
        box.yMin = std::min(box.yMin, p.y);
        box.xMax = std::max(box.xMax, p.x);
        box.yMax = std::max(box.yMax, p.y);
    };
    for (const PixelSegment& segment : path.segments) {
        if (segment.curve) {
            take(segment.control1);
            take(segment.control2);
        }
        take(segment.end);
    }
    return box;
}

PathStroker::PathStroker(FT_Library library, double width) : library_(library) {
    check_freetype(FT_Stroker_New(library, &stroker_), "make a stroker");
    FT_Stroker_Set(stroker_, std::lround(width * 32), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
}

PathStroker::~PathStroker() {
    FT_Stroker_Done(stroker_);
}

void PathStroker::stroke(const PixelPath& path, CoverageMask& mask) {
    const size_t count = path.segments.size();
    if (!crowded(path) && stroke_outline(path, 0, count, !path.closed, mask)) {
        return;
    }
    stroke_pieces(path, 0, count, mask);
}

// Segments `first` to `end` of the path as open chains. Each chain starts
// one segment early, so the join at its first point is drawn whole, as it
// is in the path; a closed path's last chain goes on over the first
// segment for the join at the start. Two chains share that segment, and
// about its ends each has either the path's join or a round end that the
// segment alone has too: taking the segment's own stroke away from their
// sum leaves what the path has there.
void PathStroker::stroke_pieces(const PixelPath& path, size_t first, size_t end,
                                CoverageMask& mask) {
    const size_t count = path.segments.size();
    if (end - first <= PIECE_SEGMENTS) {
        const size_t from = first == 0 ? 0 : first - 1;
        const bool round_to_start = path.closed && end == count;
        if (stroke_outline(path, from, round_to_start ? count + 1 : end, true, mask)) {
            if (first != 0) {
                take_away_segment(path, first - 1, mask);
            }
            if (round_to_start) {
                take_away_segment(path, 0, mask);
            }
            return;
        }
        if (end - first == 1) {
            throw std::runtime_error("FreeType cannot stroke a curve this complex");
        }
    }
    const size_t middle = first + (end - first) / 2;
    stroke_pieces(path, first, middle, mask);
    stroke_pieces(path, middle, end, mask);
}

void PathStroker::take_away_segment(const PixelPath& path, size_t index, CoverageMask& mask) {
    if (!stroke_outline(path, index, index + 1, true, mask, false)) {
        throw std::runtime_error("FreeType cannot stroke a curve this complex");
    }
}

// Segments `from` to `to` (past the last, the first again) as one stroked
// outline, added to the mask or taken away from it; false, drawing
// nothing, when it would hold more points or contours than an outline may.
bool PathStroker::stroke_outline(const PixelPath& path, size_t from, size_t to, bool open,
                                 CoverageMask& mask, bool add) {
    const size_t count = path.segments.size();
    FT_Stroker_Rewind(stroker_);
    FT_Vector start = from == 0 ? path.start : path.segments[from - 1].end;
    check_freetype(FT_Stroker_BeginSubPath(stroker_, &start, open), "stroke a path");
    for (size_t i = from; i < to; ++i) {
        PixelSegment segment = path.segments[i % count];
        if (segment.curve) {
            check_freetype(
                FT_Stroker_CubicTo(stroker_, &segment.control1, &segment.control2, &segment.end),
                "stroke a curve");
        } else {
            check_freetype(FT_Stroker_LineTo(stroker_, &segment.end), "stroke a line");
        }
    }
    check_freetype(FT_Stroker_EndSubPath(stroker_), "stroke a path");
    FT_UInt points = 0;
    FT_UInt contours = 0;
    check_freetype(FT_Stroker_GetCounts(stroker_, &points, &contours), "count a stroke's points");
    if (points > FT_OUTLINE_POINTS_MAX || contours > FT_OUTLINE_CONTOURS_MAX) {
        return false;
    }
    outline_.reserve(points, contours);
    FT_Stroker_Export(stroker_, &outline_.outline());
    if (add) {
        mask.add(library_, outline_.outline());
    } else {
        mask.take_away(library_, outline_.outline());
    }
    return true;
}

} // namespace quilmar::imaging
