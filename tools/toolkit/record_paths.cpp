/*
 * Reads a decoded glyph record back into paths, with one reader for each font type. Linear records
 * are counted runs of absolute points; the two Bezier types are command bytes followed by points,
 * which a shared PathBuilder turns into paths. The scrambled type differs in that its bytes must
 * first be made plain and its points are steps from a current point.
 */
#include "toolkit/record_paths.hpp"

#include "format/little_endian.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/scrambler.hpp"

namespace quilmar::toolkit {
namespace {

using Bytes = std::vector<uint8_t>;

GlyphPaths linear_paths(const Bytes& record) {
    GlyphPaths paths;
    for (size_t at = 0; at + 2 <= record.size();) {
        const uint16_t count = load_le16(&record[at]);
        at += 2;
        if (count == 0) {
            break;
        }
        Path path;
        // A record that ends inside a contour keeps the points read so far, whatever the count
        // says.
        for (uint16_t i = 0; i < count && at + 2 <= record.size(); ++i, at += 2) {
            const Point p{record[at], record[at + 1]};
            if (i == 0) {
                path.start = p;
            } else {
                path.segments.push_back({false, {}, {}, p});
            }
        }
        paths.push_back(path);
    }
    return paths;
}

// Collects the commands of either Bezier type once its points are known:
// a move begins a path, a line or curve extends the current one (a path
// from (0, 0) if the glyph draws before its first move).
class PathBuilder {
  public:
    void move(Point p) { paths_.push_back({p, {}}); }
    void line(Point p) { current().segments.push_back({false, {}, {}, p}); }
    void curve(Point c1, Point c2, Point p) { current().segments.push_back({true, c1, c2, p}); }
    GlyphPaths take() { return std::move(paths_); }

  private:
    // Lines and curves go through here so that one drawn before any move still has a path to join.
    // The reference holds only until the next path is pushed.
    Path& current() {
        if (paths_.empty()) {
            paths_.push_back({});
        }
        return paths_.back();
    }
    GlyphPaths paths_;
};

Point bezier_point(const Bytes& record, size_t at) {
    return {load_coordinate(&record[at]), load_coordinate(&record[at + 2])};
}

GlyphPaths bezier_paths(const Bytes& record) {
    PathBuilder paths;
    for (size_t at = 0; at < record.size() && record[at] != OP_END;) {
        const uint8_t command = record[at++];
        // A line's or curve's command byte doubles as its number of points, so only marks and
        // moves need a count of their own here. A curve reads points at offsets 0, 4 and 8.
        const size_t points = command == OP_MARK ? 0 : command == OP_MOVE ? 1 : command;
        // Unlike a cut linear contour, a command whose points are not all there is dropped whole.
        if (at + BEZIER_POINT_BYTES * points > record.size()) {
            break;
        }
        if (command == OP_MOVE) {
            paths.move(bezier_point(record, at));
        } else if (command == OP_LINE) {
            paths.line(bezier_point(record, at));
        } else if (command == OP_CURVE) {
            paths.curve(bezier_point(record, at), bezier_point(record, at + 4),
                        bezier_point(record, at + 8));
        }
        at += BEZIER_POINT_BYTES * points;
    }
    return paths.take();
}

// Plain bytes first; then each pair moves the current point, which every
// move sets back to the origin first.
GlyphPaths scrambled_paths(const GlyphFormat& format, Bytes record, int32_t glyph_index) {
    // The state is seeded from the glyph index and carried from byte to byte, so the bytes have to
    // be taken in record order from the first one. The record is a copy, so the caller's bytes
    // stay scrambled.
    ScrambleState state;
    scramble_start(state, glyph_index);
    for (uint8_t& byte : record) {
        byte = unscramble_byte(state, byte);
    }
    PathBuilder paths;
    Point current;
    // Each call moves the current point as well as answering it, so every pair must be stepped
    // exactly once and in order.
    const auto step = [&](size_t at) {
        current.x = step_on_grid(static_cast<int16_t>(current.x), record[at], format.grid_width);
        current.y =
            step_on_grid(static_cast<int16_t>(current.y), record[at + 1], format.grid_height);
        return current;
    };
    for (size_t at = 0; at < record.size() && record[at] != OP_END;) {
        const uint8_t command = record[at++];
        if (command == OP_POLY) {
            // A pair of two zeros closes the polygon and adds no line.
            for (; at + 2 <= record.size() && (record[at] != 0 || record[at + 1] != 0); at += 2) {
                paths.line(step(at));
            }
            // Skips the closing pair. If the record ended without one, this passes its end and the
            // outer loop stops.
            at += 2;
            continue;
        }
        const size_t pairs = command == OP_MARK ? 0 : command == OP_MOVE ? 1 : command;
        if (at + 2 * pairs > record.size()) {
            break;
        }
        if (command == OP_MOVE) {
            current = {};
            paths.move(step(at));
        } else if (command == OP_LINE) {
            paths.line(step(at));
        } else if (command == OP_CURVE) {
            // The control points are stepped in statements of their own because C++ does not fix
            // the order in which arguments are evaluated, and each step starts from the one
            // before.
            const Point c1 = step(at);
            const Point c2 = step(at + 2);
            paths.curve(c1, c2, step(at + 4));
        }
        at += 2 * pairs;
    }
    return paths.take();
}

} // namespace

GlyphPaths paths_of_record(const GlyphFormat& format, const Bytes& record, int32_t glyph_index) {
    switch (format.font_type) {
    case FONT_LINEAR:
        return linear_paths(record);
    case FONT_BEZIER:
        return bezier_paths(record);
    case FONT_BEZIER_SCRAMBLED:
        return scrambled_paths(format, record, glyph_index);
    }
    // Reached only when font_type holds none of the three values.
    return {};
}

} // namespace quilmar::toolkit
