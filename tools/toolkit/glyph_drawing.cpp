#include "toolkit/glyph_drawing.hpp"

#include <stdexcept>

#include "format/glyph_forms.hpp"

namespace quilmar::toolkit {
namespace {

using Bytes = std::vector<uint8_t>;

uint8_t delta(int from, int to, int size) {
    return static_cast<uint8_t>(to >= from ? to - from : to - from + size);
}

class StreamWriter {
  public:
    StreamWriter(int grid_width, int grid_height) : width_(grid_width), height_(grid_height) {}

    void byte(int value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void absolute(Point p) {
        byte(p.x);
        byte(p.y);
        current_ = p;
    }
    void relative(Point p) {
        byte(delta(current_.x, p.x, width_));
        byte(delta(current_.y, p.y, height_));
        current_ = p;
    }
    Bytes take() { return std::move(bytes_); }

  private:
    int width_;
    int height_;
    Point current_;
    Bytes bytes_;
};

void linear_contours(StreamWriter& out, const Outline& outline) {
    for (const Contour& contour : outline) {
        const size_t n = contour.points.size();
        out.byte(static_cast<int>(n & 0xFF));
        out.byte(static_cast<int>(n >> 8));
        out.absolute(contour.points.front());
        for (size_t i = 1; i < n; ++i) {
            out.relative(contour.points[i]);
        }
    }
    out.byte(0);
    out.byte(0);
}

void bezier_commands(StreamWriter& out, const Outline& outline) {
    for (const Contour& contour : outline) {
        out.byte(OP_MOVE);
        out.absolute(contour.points.front());
        const size_t step = contour.curved ? 3 : 1;
        for (size_t i = 1; i + step <= contour.points.size(); i += step) {
            out.byte(contour.curved ? OP_CURVE : OP_LINE);
            for (size_t j = i; j < i + step; ++j) {
                out.relative(contour.points[j]);
            }
        }
    }
    out.byte(OP_END);
}

void scrambled_commands(StreamWriter& out, const Outline& outline) {
    for (const Contour& contour : outline) {
        const std::vector<Point>& points = contour.points;
        out.byte(OP_MOVE);
        out.absolute(points.front());
        if (contour.curved) {
            for (size_t i = 1; i + 3 <= points.size(); i += 3) {
                out.byte(OP_CURVE);
                for (size_t j = i; j < i + 3; ++j) {
                    out.relative(points[j]);
                }
            }
        } else if (points.size() == 2) {
            out.byte(OP_LINE);
            out.relative(points[1]);
        } else {
            out.byte(OP_POLY);
            for (size_t i = 1; i < points.size(); ++i) {
                if (points[i].x == points[i - 1].x && points[i].y == points[i - 1].y) {
                    throw std::invalid_argument("a polygon point repeats its neighbour");
                }
                out.relative(points[i]);
            }
            out.byte(0);
            out.byte(0);
        }
    }
    out.byte(OP_END);
}

} // namespace

Bytes stream_of(FontType font_type, int grid_width, int grid_height, const Outline& outline) {
    StreamWriter out(grid_width, grid_height);
    switch (font_type) {
    case FONT_LINEAR:
        linear_contours(out, outline);
        break;
    case FONT_BEZIER:
        bezier_commands(out, outline);
        break;
    case FONT_BEZIER_SCRAMBLED:
        scrambled_commands(out, outline);
        break;
    }
    return out.take();
}

} // namespace quilmar::toolkit
