/*
 * Turns a range of a font's characters into paths on the grid, in two passes. The first loads each
 * glyph in font units, copies its outline and widens one shared extent. The scale is known once
 * that extent is complete, so the second pass then maps, rounds and measures the glyphs, all with
 * the same placement. Results are matched to character codes by index, so a code the source lacks
 * still takes its place.
 */
#include "imaging/outline_import.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>

#include "format/shown_name.hpp"
#include "imaging/freetype_library.hpp"
#include "imaging/outline_ink.hpp"
#include "imaging/source_face.hpp"

#include FT_BBOX_H
#include FT_OUTLINE_H

namespace quilmar::imaging {
namespace {

using toolkit::GlyphPaths;
using toolkit::Path;
using toolkit::Point;
using toolkit::Segment;

Vec vec(const FT_Vector* v) {
    return {double(v->x), double(v->y)};
}

// The callbacks of FreeType's outline walk. An allocation that fails in
// one does not unwind through FreeType's own code: the walk is stopped
// there, and the failure raised again once it has returned.
struct Decomposition {
    SourceGlyph glyph;
    bool out_of_memory = false;

    // Where the last segment ended, which FreeType does not pass to its callbacks and conic_to
    // needs. A contour must be open; FreeType opens each one with move_to.
    Vec current() const {
        const SourceContour& contour = glyph.back();
        return contour.segments.empty() ? contour.start : contour.segments.back().end;
    }
    // Returning 0 lets the walk go on; any other value ends it and becomes the result of
    // FT_Outline_Decompose.
    template <typename Step> static int step(void* user, const Step& add) {
        Decomposition& d = *static_cast<Decomposition*>(user);
        try {
            add(d);
            return 0;
        } catch (const std::bad_alloc&) {
            d.out_of_memory = true;
            return FT_Err_Out_Of_Memory;
        }
    }

    static int move_to(const FT_Vector* to, void* user) {
        return step(user, [&](Decomposition& d) { d.glyph.push_back({vec(to), {}}); });
    }
    static int line_to(const FT_Vector* to, void* user) {
        return step(user, [&](Decomposition& d) {
            d.glyph.back().segments.push_back({false, {}, {}, vec(to)});
        });
    }
    // A quadratic curve has the exact cubic equivalent with its control
    // points two thirds of the way from each end to its own.
    static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
        return step(user, [&](Decomposition& d) {
            const Vec from = d.current();
            const Vec c = vec(control);
            const Vec end = vec(to);
            // From (0, 0) with control (3, 6) to (6, 0), the cubic's control points are (2, 4) and
            // (4, 4).
            d.glyph.back().segments.push_back(
                {true, from + (2.0 / 3) * (c - from), end + (2.0 / 3) * (c - end), end});
        });
    }
    static int cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                        void* user) {
        return step(user, [&](Decomposition& d) {
            d.glyph.back().segments.push_back({true, vec(control1), vec(control2), vec(to)});
        });
    }
};

// The extent that the scale must fit: the source's ascender to descender,
// and each glyph's outline box, origin and advance; for each edge, the code
// of the glyph that set it, if one did.
struct Extent {
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    GridEdges edges;

    // Edges move outward only. The comparisons are strict, so when two glyphs reach equally far,
    // the one loaded first stays the owner. A caller that passes an edge's present value leaves
    // that edge and its owner alone.
    void widen(int32_t code, double new_left, double new_right, double new_bottom, double new_top) {
        const auto push = [code](double& edge, std::optional<int32_t>& owner, double value,
                                 bool further) {
            if (further) {
                edge = value;
                owner = code;
            }
        };
        push(left, edges.left, new_left, new_left < left);
        push(right, edges.right, new_right, new_right > right);
        push(bottom, edges.bottom, new_bottom, new_bottom < bottom);
        push(top, edges.top, new_top, new_top > top);
    }
};

// The glyph in the source's units; nothing for a code the source lacks.
std::optional<SourceGlyph> load_glyph(FT_Face face, int32_t code, const std::string& source,
                                      Extent& extent) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    // Index 0 is FreeType's answer for a code the character map lacks; loading it would bring in
    // the font's placeholder glyph.
    if (index == 0) {
        return std::nullopt;
    }
    // Without scaling, outline and advance come in font units, as do the ascender and descender
    // that the extent starts with.
    const FT_Error error =
        FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (error == FT_Err_Out_Of_Memory) {
        throw std::bad_alloc();
    }
    if (error != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        throw std::runtime_error(shown_name(source) + " holds no outline for character " +
                                 std::to_string(code));
    }
    FT_Outline& outline = face->glyph->outline;
    const double advance = double(face->glyph->metrics.horiAdvance);
    extent.widen(code, extent.left, advance, extent.bottom, extent.top);
    if (outline.n_points > 0) {
        FT_BBox box;
        // This is the exact box of the curves. Control points may lie outside it, and so outside
        // the grid once scaled; round_grid clamps them.
        FT_Outline_Get_BBox(&outline, &box);
        extent.widen(code, double(box.xMin), double(box.xMax), double(box.yMin), double(box.yMax));
    }
    const FT_Outline_Funcs funcs{.move_to = &Decomposition::move_to,
                                 .line_to = &Decomposition::line_to,
                                 .conic_to = &Decomposition::conic_to,
                                 .cubic_to = &Decomposition::cubic_to,
                                 .shift = 0,
                                 .delta = 0};
    // The outline is copied because the face has one glyph slot, which the next FT_Load_Glyph
    // overwrites.
    Decomposition decomposition;
    const FT_Error walked = FT_Outline_Decompose(&outline, &funcs, &decomposition);
    // Asked before the walk's own result, which is an error in this case too and would blame the
    // source's outline for a lack of memory.
    if (decomposition.out_of_memory) {
        throw std::bad_alloc();
    }
    if (walked != 0) {
        throw std::runtime_error(shown_name(source) + ": the outline of character " +
                                 std::to_string(code) + " cannot be read");
    }
    return decomposition.glyph;
}

// The smaller ratio wins, so that both sides fit. Coordinates end at size - 1: on a 64 x 64 grid,
// a box 1000 wide and 1260 high gives 63 / 1000 = 0.063 and 63 / 1260 = 0.05, so the scale is
// 0.05. A box without width is fitted by height alone, and one without height keeps scale 1.
GridPlacement placement_for(const Extent& extent, int grid_width, int grid_height) {
    const double width = extent.right - extent.left;
    const double height = extent.top - extent.bottom;
    double scale = 1;
    if (width > 0 && height > 0) {
        scale = std::min((grid_width - 1) / width, (grid_height - 1) / height);
    } else if (height > 0) {
        scale = (grid_height - 1) / height;
    }
    return {scale, extent.left, extent.bottom};
}

// Has to choose as placement_for does, or the side reported would not be the one that set the
// scale. Equal ratios count as height. On a 64 x 64 grid, a box 2000 wide and 1260 high is bound
// by width, as 0.0315 < 0.05.
ScaleBound bound_of(const Extent& extent, int grid_width, int grid_height) {
    const double width = extent.right - extent.left;
    const double height = extent.top - extent.bottom;
    const bool by_width =
        width > 0 && height > 0 && (grid_width - 1) / width < (grid_height - 1) / height;
    return {by_width, extent.edges};
}

// The same mapping as GridContour::grid, but for a whole glyph and with no rounding or clamping,
// so that ink_loss can compare the two in the same units.
SourceGlyph in_grid_units(const SourceGlyph& glyph, const GridPlacement& at) {
    const auto map = [&at](Vec p) {
        return Vec{(p.x - at.left) * at.scale, (p.y - at.bottom) * at.scale};
    };
    SourceGlyph out;
    for (const SourceContour& contour : glyph) {
        SourceContour& mapped = out.emplace_back(SourceContour{map(contour.start), {}});
        for (const SourceSegment& s : contour.segments) {
            mapped.segments.push_back({s.curve, map(s.control1), map(s.control2), map(s.end)});
        }
    }
    return out;
}

SourceGlyph outline_of_paths(const GlyphPaths& paths) {
    const auto vec_of = [](Point p) { return Vec{double(p.x), double(p.y)}; };
    SourceGlyph out;
    for (const Path& path : paths) {
        SourceContour& contour = out.emplace_back(SourceContour{vec_of(path.start), {}});
        for (const Segment& s : path.segments) {
            contour.segments.push_back(
                {s.curve, vec_of(s.control1), vec_of(s.control2), vec_of(s.end)});
        }
    }
    return out;
}

// What rounding left of the glyph's ink, when it left less than half; a
// glyph too large to measure is let be.
std::optional<InkLoss> ink_loss(FT_Library library, int32_t code, const SourceGlyph& source,
                                const GridPlacement& at, const GlyphPaths& rounded) {
    const std::optional<double> before = ink_area(library, in_grid_units(source, at));
    const std::optional<double> after = ink_area(library, outline_of_paths(rounded));
    // A source without ink, such as a space, is dropped before the division. Of 10 square units, 5
    // left give 0.5 and no report, 4 left give 0.4 and one; a glyph whose contours all collapsed
    // is reported with 0.
    if (!before || !after || *before <= 0 || *after / *before >= INK_KEPT_WITHOUT_WARNING) {
        return std::nullopt;
    }
    return InkLoss{code, *after / *before};
}

// Builds one grid path from source segments: points rounded to the grid,
// segments that rounding reduces to nothing left out, the contour closed
// by a line back to its start where it does not end there.
class GridContour {
  public:
    GridContour(const GridPlacement& placement, int grid_width, int grid_height, Vec start)
        : placement_(placement), width_(grid_width), height_(grid_height) {
        path_.start = round(start);
        current_ = path_.start;
    }

    Vec grid(Vec p) const {
        return {(p.x - placement_.left) * placement_.scale,
                (p.y - placement_.bottom) * placement_.scale};
    }
    void line(Vec to_grid) {
        // Each end is rounded from its own exact position, so skipped steps do not add up to a
        // drift: from 0, ends at 0.3 and 0.6 round to 0, which is skipped, and to 1, which is
        // drawn.
        const Point end = round_grid(to_grid);
        if (!toolkit::same_point(end, current_)) {
            path_.segments.push_back({false, {}, {}, end});
            current_ = end;
        }
    }
    void curve(Vec c1_grid, Vec c2_grid, Vec end_grid) {
        const Segment segment{true, round_grid(c1_grid), round_grid(c2_grid), round_grid(end_grid)};
        // All three points must match. A curve that merely ends where it began can still be a
        // loop, which is kept.
        if (toolkit::same_point(segment.control1, current_) &&
            toolkit::same_point(segment.control2, current_) &&
            toolkit::same_point(segment.end, current_)) {
            return;
        }
        path_.segments.push_back(segment);
        current_ = segment.end;
    }
    // The closed path; nothing if the contour collapsed to its start.
    std::optional<Path> finish() {
        if (!toolkit::same_point(current_, path_.start)) {
            path_.segments.push_back({false, {}, {}, path_.start});
        }
        if (path_.segments.empty()) {
            return std::nullopt;
        }
        return path_;
    }

  private:
    Point round(Vec source) const { return round_grid(grid(source)); }
    Point round_grid(Vec p) const {
        const auto clamp = [](double v, int size) {
            // Halves round away from zero, and the clamp then keeps the coordinate on the grid:
            // for size 64, -0.6 becomes -1 and then 0. std::clamp requires size to be at least 1.
            return std::clamp(static_cast<int>(std::lround(v)), 0, size - 1);
        };
        return {clamp(p.x, width_), clamp(p.y, height_)};
    }

    GridPlacement placement_;
    int width_;
    int height_;
    Path path_;
    Point current_;
};

// A cubic as a chain of lines: n equal steps of the parameter stay within
// 3/4 M / n^2 of the curve, M the larger second difference of its points.
void flatten(GridContour& out, Vec p0, Vec p1, Vec p2, Vec p3) {
    constexpr double TOLERANCE = 0.5;
    const double m = std::max(length(p0 - 2.0 * p1 + p2), length(p1 - 2.0 * p2 + p3));
    // The bound solved for n: for M = 6, sqrt(0.75 * 6 / 0.5) = 3 steps. M is 0 for a straight,
    // evenly spaced curve, where one step is still needed to reach the end.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(0.75 * m / TOLERANCE))));
    // p0 is left out since the contour already stands there; the last step has t = 1 and lands on
    // p3 itself.
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double s = 1 - t;
        out.line(s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3);
    }
}

GlyphPaths grid_paths(const SourceGlyph& glyph, const ImportRequest& request,
                      const GridPlacement& placement) {
    GlyphPaths paths;
    for (const SourceContour& contour : glyph) {
        GridContour out(placement, request.grid_width, request.grid_height, contour.start);
        // Kept unrounded, unlike the contour's own current point, so that flatten works from exact
        // positions.
        Vec from = out.grid(contour.start);
        for (const SourceSegment& segment : contour.segments) {
            const Vec end = out.grid(segment.end);
            if (!segment.curve) {
                out.line(end);
            } else if (request.font_type == FontType::FONT_LINEAR) {
                flatten(out, from, out.grid(segment.control1), out.grid(segment.control2), end);
            } else {
                out.curve(out.grid(segment.control1), out.grid(segment.control2), end);
            }
            from = end;
        }
        if (auto path = out.finish()) {
            paths.push_back(*path);
        }
    }
    return paths;
}

} // namespace

ImportedGlyphs import_outlines(const ImportRequest& request) {
    // Declared before the face and so destroyed after it; a face belongs to its library.
    const FreeTypeLibrary library;
    const SourceFace face(library.get(), request.source, request.face_index);
    FT_Face f = face.get();
    if (!FT_IS_SCALABLE(f)) {
        throw std::runtime_error(shown_name(request.source) + " holds no outlines");
    }
    Extent extent{0, 0, double(f->descender), double(f->ascender), {}};
    std::vector<std::optional<SourceGlyph>> sources;
    // All the codes are loaded before any is placed, since even the last glyph can still change
    // the scale.
    for (int32_t code = request.chars.first; code <= request.chars.last; ++code) {
        sources.push_back(load_glyph(f, code, request.source, extent));
    }
    ImportedGlyphs imported;
    imported.placement = placement_for(extent, request.grid_width, request.grid_height);
    imported.bound = bound_of(extent, request.grid_width, request.grid_height);
    for (size_t i = 0; i < sources.size(); ++i) {
        const int32_t code = request.chars.first + static_cast<int32_t>(i);
        if (!sources[i]) {
            imported.unmapped.push_back(code);
            imported.glyphs.emplace_back();
            continue;
        }
        GlyphPaths paths = grid_paths(*sources[i], request, imported.placement);
        if (auto loss = ink_loss(library.get(), code, *sources[i], imported.placement, paths)) {
            imported.ink_losses.push_back(*loss);
        }
        imported.glyphs.push_back(std::move(paths));
    }
    return imported;
}

} // namespace quilmar::imaging
