/*
 * Converts between paths of segments and the command lists that records are made from. Going out,
 * the font type picks one of three builders, and each path adds its commands to a shared list in
 * order. Coming back, the commands are replayed without regard to the font type: some begin a
 * path, others extend the latest one. The record functions join these conversions to the record
 * encoder and decoder, with a grid check on the way out only.
 */
#include "toolkit/path_commands.hpp"

#include <stdexcept>

namespace quilmar::toolkit {
namespace {

void linear_commands(GlyphCommands& commands, const Path& path) {
    // The contour holds the start and then each segment's end, so two segments give three points.
    GlyphCommand contour{CommandKind::CONTOUR, {path.start}};
    for (const Segment& segment : path.segments) {
        if (segment.curve) {
            throw std::invalid_argument("a linear font holds no curves");
        }
        contour.points.push_back(segment.end);
    }
    commands.push_back(contour);
}

void curve_command(GlyphCommands& commands, const Segment& segment) {
    commands.push_back({CommandKind::CURVE, {segment.control1, segment.control2, segment.end}});
}

void bezier_commands(GlyphCommands& commands, const Path& path) {
    commands.push_back({CommandKind::MOVE, {path.start}});
    for (const Segment& segment : path.segments) {
        if (segment.curve) {
            curve_command(commands, segment);
        } else {
            commands.push_back({CommandKind::LINE, {segment.end}});
        }
    }
}

// One straight segment alone is a line; two or more in a row a poly.
void scrambled_commands(GlyphCommands& commands, const Path& path) {
    commands.push_back({CommandKind::MOVE, {path.start}});
    // The point drawn to last, kept across curves as well, so that a straight segment after a
    // curve is compared with the curve's end.
    Point current = path.start;
    // No step in the loop header: a curve moves i by one, a straight run by its whole length.
    // Line, line, curve, line becomes a poly of two points, a curve and a line.
    for (size_t i = 0; i < path.segments.size();) {
        if (path.segments[i].curve) {
            curve_command(commands, path.segments[i]);
            current = path.segments[i].end;
            ++i;
            continue;
        }
        GlyphCommand run{CommandKind::POLY, {}};
        for (; i < path.segments.size() && !path.segments[i].curve; ++i) {
            if (same_point(path.segments[i].end, current)) {
                throw std::invalid_argument("a polygon point repeats its neighbour");
            }
            current = path.segments[i].end;
            run.points.push_back(current);
        }
        // The run's length is known only at its end, so it starts as a poly and is turned into a
        // line here. A line is therefore held to the repeat check too.
        if (run.points.size() == 1) {
            run.kind = CommandKind::LINE;
        }
        commands.push_back(run);
    }
}

void check_inside(const GlyphFormat& format, Point p) {
    // Coordinates count from 0, so a grid 100 wide takes x from 0 to 99.
    if (p.x < 0 || p.x >= format.grid_width || p.y < 0 || p.y >= format.grid_height) {
        throw std::invalid_argument("a path point lies outside the grid");
    }
}

} // namespace

GlyphCommands commands_of_paths(FontType font_type, const GlyphPaths& paths) {
    GlyphCommands commands;
    for (const Path& path : paths) {
        switch (font_type) {
        case FontType::FONT_LINEAR:
            linear_commands(commands, path);
            break;
        case FontType::FONT_BEZIER:
            bezier_commands(commands, path);
            break;
        case FontType::FONT_BEZIER_SCRAMBLED:
            scrambled_commands(commands, path);
            break;
        }
    }
    return commands;
}

GlyphPaths paths_of_commands(const GlyphCommands& commands) {
    GlyphPaths paths;
    // Gives the path to extend, making one with a default start if no command has begun any. The
    // reference is used at once, because a later push_back on paths may move its elements.
    const auto current = [&paths]() -> Path& {
        if (paths.empty()) {
            paths.push_back({});
        }
        return paths.back();
    };
    for (const GlyphCommand& command : commands) {
        const std::vector<Point>& points = command.points;
        switch (command.kind) {
        case CommandKind::CONTOUR:
        case CommandKind::MOVE:
            // Both kinds need at least one point. A move built here has just that one, so the loop
            // below adds nothing for it.
            paths.push_back({points.front(), {}});
            for (size_t i = 1; i < points.size(); ++i) {
                paths.back().segments.push_back({false, {}, {}, points[i]});
            }
            break;
        case CommandKind::LINE:
        case CommandKind::POLY:
            // A poly is split into one straight segment per point, so a path does not tell whether
            // lines or a poly drew it; scrambled_commands groups them again by run.
            for (const Point& p : points) {
                current().segments.push_back({false, {}, {}, p});
            }
            break;
        case CommandKind::CURVE:
            current().segments.push_back({true, points[0], points[1], points[2]});
            break;
        case CommandKind::MARK:
            break;
        }
    }
    return paths;
}

Bytes record_of_paths(const GlyphFormat& format, const GlyphPaths& paths, int32_t glyph_index) {
    // All points are checked before any command is built. Control points count only for curves, as
    // a straight segment's are not used.
    for (const Path& path : paths) {
        check_inside(format, path.start);
        for (const Segment& segment : path.segments) {
            check_inside(format, segment.end);
            if (segment.curve) {
                check_inside(format, segment.control1);
                check_inside(format, segment.control2);
            }
        }
    }
    return record_of_commands(format, commands_of_paths(format.font_type, paths), glyph_index);
}

GlyphPaths paths_of_record(const GlyphFormat& format, const Bytes& record, int32_t glyph_index) {
    return paths_of_commands(commands_of_record(format, record, glyph_index));
}

} // namespace quilmar::toolkit
