#include "toolkit/point_markers.hpp"

#include <algorithm>
#include <cmath>

namespace quilmar::toolkit {
namespace {

// Markers are laid out in pixels, y downwards, their points kept in
// eighths of a pixel so that small rings stay round.
constexpr double SUBPIXELS = 8;
const Placement MARKER_PLACEMENT{0, 0, 1 / SUBPIXELS, false};

constexpr uint8_t POINT_GREY = 0;
// Lighter than the points, so that a start is told from a point, darker
// than the outline, so that it stands out from it.
constexpr uint8_t START_GREY = 96;
constexpr uint8_t CONTROL_LINE_GREY = 190;
constexpr uint8_t GRID_LINE_GREY = 225;

// A point's place on the sheet, in pixels.
struct Spot {
    double x = 0;
    double y = 0;
};

Spot spot_of(Point p, const PixelBox& box, int unit) {
    return {box.left + unit / 2.0 + p.x * unit, box.top + box.height - unit / 2.0 - p.y * unit};
}

Point subpixel(Spot s) {
    return {static_cast<int>(std::lround(s.x * SUBPIXELS)),
            static_cast<int>(std::lround(s.y * SUBPIXELS))};
}

Path line(Spot from, Spot to) {
    return {subpixel(from), {{false, {}, {}, subpixel(to)}}};
}

// A circle as four cubic arcs, each control point 0.5523 radii out along
// the tangent.
Path circle(Spot centre, double radius) {
    constexpr double KAPPA = 0.5523;
    const double k = KAPPA * radius;
    const auto at = [&](double dx, double dy) { return subpixel({centre.x + dx, centre.y + dy}); };
    const double r = radius;
    return {at(r, 0),
            {{true, at(r, k), at(k, r), at(0, r)},
             {true, at(-k, r), at(-r, k), at(-r, 0)},
             {true, at(-r, -k), at(-k, -r), at(0, -r)},
             {true, at(k, -r), at(r, -k), at(r, 0)}}};
}

// Sizes in pixels: as large as a grid point allows, but never too small
// to see nor so large that neighbouring points run together.
struct MarkerSizes {
    double dot = 0;        // across an on-curve point, and a control ring
    double line_width = 0; // of the rings and the start's arrow
    double start_radius = 0;
    double arrow_length = 0;
};

MarkerSizes marker_sizes(int unit) {
    MarkerSizes sizes;
    sizes.dot = std::clamp(0.5 * unit, 4.0, 12.0);
    sizes.line_width = std::max(1.0, sizes.dot / 5);
    sizes.start_radius = sizes.dot;
    sizes.arrow_length = 3 * sizes.dot;
    return sizes;
}

Shape marker_shape(uint8_t grey, double width) {
    Shape shape;
    shape.placement = MARKER_PLACEMENT;
    shape.grey = grey;
    shape.stroke_width = width;
    return shape;
}

// Walks the commands as a device does, collecting each marker in the
// shape it is drawn with.
class PointMarkers {
  public:
    PointMarkers(const PixelBox& box, int unit)
        : box_(box), unit_(unit), sizes_(marker_sizes(unit)),
          control_lines_(marker_shape(CONTROL_LINE_GREY, 1)),
          starts_(marker_shape(START_GREY, sizes_.line_width)),
          control_rings_(marker_shape(POINT_GREY, sizes_.line_width)),
          dots_(marker_shape(POINT_GREY, sizes_.dot)) {}

    void add(const GlyphCommand& command) {
        const std::vector<Point>& points = command.points;
        switch (command.kind) {
        case CommandKind::CONTOUR:
        case CommandKind::MOVE:
            start_contour(points.front());
            for (size_t i = 1; i < points.size(); ++i) {
                on_curve(points[i]);
            }
            break;
        case CommandKind::LINE:
        case CommandKind::POLY:
            for (Point p : points) {
                on_curve(p);
            }
            break;
        case CommandKind::CURVE:
            control_line(current_, points[0]);
            control_line(points[1], points[2]);
            control(points[0]);
            control(points[1]);
            on_curve(points[2]);
            break;
        case CommandKind::MARK:
            break;
        }
    }

    void put_onto(Sheet& sheet) {
        for (Shape* shape : {&control_lines_, &starts_, &control_rings_, &dots_}) {
            if (!shape->paths.empty()) {
                sheet.shapes.push_back(std::move(*shape));
            }
        }
    }

  private:
    Spot spot(Point p) const { return spot_of(p, box_, unit_); }

    void start_contour(Point p) {
        starts_.paths.push_back(circle(spot(p), sizes_.start_radius));
        dot(p);
        start_ = p;
        heading_sought_ = true;
    }

    void on_curve(Point p) {
        head_towards(p);
        dot(p);
    }

    void control(Point p) {
        head_towards(p);
        control_rings_.paths.push_back(circle(spot(p), (sizes_.dot - sizes_.line_width) / 2));
    }

    void dot(Point p) {
        dots_.paths.push_back({subpixel(spot(p)), {}});
        current_ = p;
    }

    void control_line(Point from, Point to) {
        control_lines_.paths.push_back(line(spot(from), spot(to)));
    }

    // The arrow from the start's ring along the contour's first step, to
    // the first point that differs from the start.
    void head_towards(Point p) {
        if (!heading_sought_ || p == start_) {
            return;
        }
        heading_sought_ = false;
        const Spot from = spot(start_);
        const Spot to = spot(p);
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        const double ux = (to.x - from.x) / length;
        const double uy = (to.y - from.y) / length;
        const double tail = sizes_.start_radius;
        const double tip = tail + sizes_.arrow_length;
        const Spot tip_spot{from.x + ux * tip, from.y + uy * tip};
        starts_.paths.push_back(line({from.x + ux * tail, from.y + uy * tail}, tip_spot));
        // The head's two barbs, back from the tip at 30 degrees either side.
        const double barb = sizes_.arrow_length * 0.4;
        const double c = std::cos(0.5236) * barb;
        const double s = std::sin(0.5236) * barb;
        starts_.paths.push_back(
            line(tip_spot, {tip_spot.x - ux * c + uy * s, tip_spot.y - uy * c - ux * s}));
        starts_.paths.push_back(
            line(tip_spot, {tip_spot.x - ux * c - uy * s, tip_spot.y - uy * c + ux * s}));
    }

    PixelBox box_;
    int unit_;
    MarkerSizes sizes_;
    Shape control_lines_;
    Shape starts_;
    Shape control_rings_;
    Shape dots_;
    Point current_; // a segment before the first move draws from (0, 0)
    Point start_;
    bool heading_sought_ = false;
};

} // namespace

double outline_under_points_width(int unit) {
    return std::clamp(unit / 16.0, 1.0, 3.0);
}

void add_point_markers(Sheet& sheet, const GlyphCommands& commands, const PixelBox& box, int unit) {
    PointMarkers markers(box, unit);
    for (const GlyphCommand& command : commands) {
        markers.add(command);
    }
    markers.put_onto(sheet);
}

void add_grid_lines(Sheet& sheet, const PixelBox& box, int unit) {
    Shape lines = marker_shape(GRID_LINE_GREY, 1);
    const int columns = box.width / unit;
    const int rows = box.height / unit;
    for (int x = 0; x < columns; ++x) {
        lines.paths.push_back(line(spot_of({x, 0}, box, unit), spot_of({x, rows - 1}, box, unit)));
    }
    for (int y = 0; y < rows; ++y) {
        lines.paths.push_back(
            line(spot_of({0, y}, box, unit), spot_of({columns - 1, y}, box, unit)));
    }
    sheet.shapes.push_back(std::move(lines));
}

} // namespace quilmar::toolkit
