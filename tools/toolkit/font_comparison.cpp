/*
 * Lists the differences between two fonts, first in their frames and then for each code in either
 * range. Glyphs that both fonts hold are decoded to paths and compared contour by contour, each
 * contour flattened to a list of points. Where two counts differ, only the counts are recorded and
 * the comparison goes no deeper there. All the functions append to one list in ascending order of
 * code, which differing_codes relies on.
 */
#include "toolkit/font_comparison.hpp"

#include <algorithm>
#include <string>

#include "toolkit/path_commands.hpp"

namespace quilmar::toolkit {
namespace {

bool holds(const FontHeader& header, int32_t code) {
    return code >= header.first_char && code <= header.last_char;
}

// A path of one line and one curve gives 5 points: the start, the line's end, two control points
// and the curve's end. A path without segments still gives its start.
std::vector<OutlinePoint> points_of(const Path& path) {
    std::vector<OutlinePoint> points{{path.start, false}};
    for (const Segment& segment : path.segments) {
        if (segment.curve) {
            points.push_back({segment.control1, true});
            points.push_back({segment.control2, true});
        }
        points.push_back({segment.end, false});
    }
    return points;
}

// The control flag matters as well as the place. A single curve and three lines both list 4
// points, possibly at the same places, and only the flag tells them apart.
bool same(const OutlinePoint& p, const OutlinePoint& q) {
    return same_point(p.at, q.at) && p.control == q.control;
}

void compare_frames(const FontHeader& a, const FontHeader& b, std::vector<Difference>& out) {
    if (a.font_type != b.font_type) {
        out.push_back({DifferenceKind::FONT_TYPE, 0, 0, 0, a.font_type, b.font_type});
    }
    if (a.grid_width != b.grid_width || a.grid_height != b.grid_height) {
        out.push_back({DifferenceKind::GRID, 0, 0, 0, GridSize{a.grid_width, a.grid_height},
                       GridSize{b.grid_width, b.grid_height}});
    }
    if (a.first_char != b.first_char || a.last_char != b.last_char) {
        out.push_back({DifferenceKind::CHARACTERS, 0, 0, 0, CharRange{a.first_char, a.last_char},
                       CharRange{b.first_char, b.last_char}});
    }
}

void compare_contours(int32_t code, int32_t contour, const Path& a, const Path& b,
                      std::vector<Difference>& out) {
    const std::vector<OutlinePoint> pa = points_of(a);
    const std::vector<OutlinePoint> pb = points_of(b);
    if (pa.size() != pb.size()) {
        out.push_back({DifferenceKind::POINTS, code, contour, 0, static_cast<int32_t>(pa.size()),
                       static_cast<int32_t>(pb.size())});
        // With different counts, one added point would shift all those behind it and make each
        // look changed, so the points are not paired.
        return;
    }
    for (size_t i = 0; i < pa.size(); ++i) {
        if (!same(pa[i], pb[i])) {
            // Positions count from 1, so a moved start is point 1.
            out.push_back(
                {DifferenceKind::POINT, code, contour, static_cast<int32_t>(i + 1), pa[i], pb[i]});
        }
    }
}

void compare_glyphs(int32_t code, const GlyphPaths& a, const GlyphPaths& b,
                    std::vector<Difference>& out) {
    if (a.size() != b.size()) {
        out.push_back({DifferenceKind::CONTOURS, code, 0, 0, static_cast<int32_t>(a.size()),
                       static_cast<int32_t>(b.size())});
        // Contours are matched by their position alone, which tells nothing once the counts
        // differ.
        return;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        compare_contours(code, static_cast<int32_t>(i + 1), a[i], b[i], out);
    }
}

} // namespace

UndecodableGlyph::UndecodableGlyph(bool first, int32_t glyph_code)
    : std::runtime_error("character " + std::to_string(glyph_code) + " does not decode"),
      in_first(first), code(glyph_code) {}

GlyphPaths glyph_paths(const FontView& font, int32_t code, bool in_first) {
    const int32_t k = code - font.header.first_char;
    const Bytes record = font.record(k);
    // An empty record is the sign that the glyph does not decode; it must not go on as a glyph
    // without contours.
    if (record.empty()) {
        throw UndecodableGlyph(in_first, code);
    }
    return paths_of_record(font.format(), record, k);
}

std::vector<Difference> compare_fonts(const FontView& a, const FontView& b) {
    std::vector<Difference> out;
    compare_frames(a.header, b.header, out);
    const int32_t first = std::min(a.header.first_char, b.header.first_char);
    const int32_t last = std::max(a.header.last_char, b.header.last_char);
    // The loop spans both ranges and whatever lies between them. For 32 to 40 and 60 to 70, the
    // codes 41 to 59 are in neither font and are passed over.
    for (int32_t code = first; code <= last; ++code) {
        const bool in_a = holds(a.header, code);
        const bool in_b = holds(b.header, code);
        if (in_a && in_b) {
            compare_glyphs(code, glyph_paths(a, code, true), glyph_paths(b, code, false), out);
        } else if (in_a) {
            glyph_paths(a, code, true);
            out.push_back({DifferenceKind::MISSING, code, 0, 0, {}, {}});
        } else if (in_b) {
            glyph_paths(b, code, false); // a glyph of its own must decode too
            out.push_back({DifferenceKind::ADDED, code, 0, 0, {}, {}});
        }
    }
    return out;
}

std::vector<int32_t> differing_codes(const std::vector<Difference>& differences) {
    std::vector<int32_t> codes;
    for (const Difference& difference : differences) {
        // Comparing with the last code alone is enough to drop repeats because a glyph's
        // differences lie next to each other. Frame differences carry code 0 without meaning it,
        // so of_glyph() has to filter them out.
        if (difference.of_glyph() && (codes.empty() || codes.back() != difference.code)) {
            codes.push_back(difference.code);
        }
    }
    return codes;
}

} // namespace quilmar::toolkit
