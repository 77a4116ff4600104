/*
 * Writes paths straight into a glyph's uncoded symbols, without going through commands or a
 * record. One writer collects the bytes and remembers the last point, since all points but a
 * path's start are stored as deltas from the one before. The font type picks the layout: counted
 * contours for linear fonts, opcodes followed by their points for the Bezier types. Each layout
 * writes its own end mark after the last path, so a glyph with no paths is just that mark.
 */
#include "toolkit/path_stream.hpp"

#include <stdexcept>

#include "glyph/grid_delta.hpp"

namespace quilmar::toolkit {
namespace {

using Bytes = std::vector<uint8_t>;

// Points in the grid become symbols: absolute, or as deltas that wrap
// around the grid from the point before.
class SymbolWriter {
  public:
    explicit SymbolWriter(const GlyphFormat& format) : format_(format) {}

    void byte(size_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void absolute(Point p) {
        check(p);
        byte(static_cast<size_t>(p.x));
        byte(static_cast<size_t>(p.y));
        current_ = p;
    }
    void relative(Point p) {
        // Checked before anything is written, so a refused point adds no bytes. The deltas must be
        // taken before current_ moves on to p.
        check(p);
        byte(delta_on_grid(static_cast<int16_t>(current_.x), static_cast<int16_t>(p.x),
                           format_.grid_width));
        byte(delta_on_grid(static_cast<int16_t>(current_.y), static_cast<int16_t>(p.y),
                           format_.grid_height));
        current_ = p;
    }
    // Moves the bytes out, so it is the last call on a writer.
    Bytes take() { return std::move(bytes_); }

  private:
    void check(Point p) const {
        if (p.x < 0 || p.x >= format_.grid_width || p.y < 0 || p.y >= format_.grid_height) {
            throw std::invalid_argument("a path point lies outside the grid");
        }
    }

    GlyphFormat format_;
    // Each path begins with absolute(), which sets this before a delta is taken from it.
    Point current_;
    Bytes bytes_;
};

void linear_contours(SymbolWriter& out, const GlyphPaths& paths) {
    for (const Path& path : paths) {
        // The start counts as a point, so a contour's count is at least 1 and a count of 0 is free
        // to end the list.
        const size_t count = path.segments.size() + 1;
        if (count > 0xFFFF) {
            throw std::invalid_argument("a contour has more points than its count holds");
        }
        // Low byte first: 300 points are written as 44, then 1.
        out.byte(count & 0xFF);
        out.byte(count >> 8);
        out.absolute(path.start);
        for (const Segment& segment : path.segments) {
            if (segment.curve) {
                throw std::invalid_argument("a linear font holds no curves");
            }
            out.relative(segment.end);
        }
    }
    // The zero count that ends the contours.
    out.byte(0);
    out.byte(0);
}

void curve_command(SymbolWriter& out, const Segment& segment) {
    out.byte(OP_CURVE);
    out.relative(segment.control1);
    out.relative(segment.control2);
    out.relative(segment.end);
}

void bezier_commands(SymbolWriter& out, const GlyphPaths& paths) {
    for (const Path& path : paths) {
        out.byte(OP_MOVE);
        out.absolute(path.start);
        for (const Segment& segment : path.segments) {
            if (segment.curve) {
                curve_command(out, segment);
            } else {
                out.byte(OP_LINE);
                out.relative(segment.end);
            }
        }
    }
    out.byte(OP_END);
}

// One straight segment alone is a line command; two or more in a row are
// a polygon, closed by the pair 0, 0.
void straight_run(SymbolWriter& out, Point from, const Segment* first, const Segment* last) {
    // The run must hold at least one segment. A line has a fixed length and needs no closing pair,
    // so its end is not compared with the point before.
    if (last - first == 1) {
        out.byte(OP_LINE);
        out.relative(first->end);
        return;
    }
    out.byte(OP_POLY);
    for (const Segment* segment = first; segment != last; ++segment) {
        // Such a point would be written as two zero deltas, the same bytes as the pair that closes
        // the polygon. The first point is compared with the one the run starts from.
        if (same_point(segment->end, from)) {
            throw std::invalid_argument("a polygon point repeats its neighbour");
        }
        out.relative(segment->end);
        from = segment->end;
    }
    out.byte(0);
    out.byte(0);
}

void scrambled_commands(SymbolWriter& out, const GlyphPaths& paths) {
    for (const Path& path : paths) {
        out.byte(OP_MOVE);
        out.absolute(path.start);
        const Segment* segment = path.segments.data();
        const Segment* const end = segment + path.segments.size();
        Point current = path.start;
        while (segment != end) {
            if (segment->curve) {
                curve_command(out, *segment);
                current = segment->end;
                ++segment;
                continue;
            }
            // Finds the end of the straight run. The segment here is straight, so the run holds at
            // least one and run_end - 1 below is valid. For line, line, curve it stops at the
            // curve, and a polygon of two points is written.
            const Segment* run_end = segment;
            while (run_end != end && !run_end->curve) {
                ++run_end;
            }
            straight_run(out, current, segment, run_end);
            // The next run is compared with this point, as the writer's own position is private to
            // it.
            current = (run_end - 1)->end;
            segment = run_end;
        }
    }
    out.byte(OP_END);
}

} // namespace

Bytes stream_of_paths(const GlyphFormat& format, const GlyphPaths& paths) {
    SymbolWriter out(format);
    switch (format.font_type) {
    case FONT_LINEAR:
        linear_contours(out, paths);
        break;
    case FONT_BEZIER:
        bezier_commands(out, paths);
        break;
    case FONT_BEZIER_SCRAMBLED:
        scrambled_commands(out, paths);
        break;
    }
    return out.take();
}

} // namespace quilmar::toolkit
