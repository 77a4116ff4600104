/*
 * Turns outlines of grid points into glyph commands, and those into a coded stream. Each contour
 * is converted by itself: a linear font takes its points as one contour command, the other types
 * take a move to the first point and then curves, lines or a poly. The stream is encoded from the
 * record of these commands, not from the points directly.
 */
#include "toolkit/glyph_drawing.hpp"

#include <stdexcept>

namespace quilmar::toolkit {
namespace {

void add_chain(GlyphCommands& commands, CommandKind kind, const std::vector<Point>& points,
               size_t from) {
    for (size_t i = from; i < points.size(); ++i) {
        commands.push_back({kind, {points[i]}});
    }
}

void add_curves(GlyphCommands& commands, const std::vector<Point>& points) {
    // Point 0 is the move already written. Seven points give two curves, from points 1 to 3 and 4
    // to 6.
    for (size_t i = 1; i + 3 <= points.size(); i += 3) {
        commands.push_back({CommandKind::CURVE, {points[i], points[i + 1], points[i + 2]}});
    }
}

void add_poly(GlyphCommands& commands, const std::vector<Point>& points) {
    GlyphCommand poly{CommandKind::POLY, {}};
    for (size_t i = 1; i < points.size(); ++i) {
        // The first comparison is with the move's point, which the poly itself leaves out.
        if (points[i] == points[i - 1]) {
            throw std::invalid_argument("a polygon point repeats its neighbour");
        }
        poly.points.push_back(points[i]);
    }
    commands.push_back(std::move(poly));
}

} // namespace

GlyphCommands commands_of_outline(FontType font_type, const Outline& outline) {
    GlyphCommands commands;
    for (const Contour& contour : outline) {
        const std::vector<Point>& points = contour.points;
        if (font_type == FontType::FONT_LINEAR) {
            commands.push_back({CommandKind::CONTOUR, points});
            continue;
        }
        // front() needs a contour of at least one point.
        commands.push_back({CommandKind::MOVE, {points.front()}});
        if (contour.curved) {
            add_curves(commands, points);
        } else if (font_type == FontType::FONT_BEZIER || points.size() == 2) {
            add_chain(commands, CommandKind::LINE, points, 1);
        } else {
            add_poly(commands, points);
        }
    }
    return commands;
}

std::vector<uint8_t> stream_of(FontType font_type, int grid_width, int grid_height,
                               const Outline& outline) {
    const GlyphFormat format{font_type, static_cast<int16_t>(grid_width),
                             static_cast<int16_t>(grid_height)};
    const Bytes record = record_of_commands(format, commands_of_outline(font_type, outline), 0);
    return stream_of_record(format, record, 0);
}

} // namespace quilmar::toolkit
