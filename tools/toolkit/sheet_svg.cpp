/*
 * Turns a laid-out sheet into the text of an SVG picture. sheet_svg writes the root element and a
 * white background, then write_shape adds one path element per shape in the sheet's order, so that
 * later shapes cover earlier ones. Coordinates go out unscaled; the element's transform alone
 * places them in pixels.
 */
#include "toolkit/sheet_svg.hpp"

#include <sstream>

namespace quilmar::toolkit {
namespace {

// Red, green and blue get the same two hex digits: grey 200 is 0xc8 and gives "#c8c8c8".
std::string grey_colour(uint8_t grey) {
    static const char* const HEX = "0123456789abcdef";
    std::string colour = "#";
    for (int i = 0; i < 3; ++i) {
        colour += HEX[grey >> 4];
        colour += HEX[grey & 15];
    }
    return colour;
}

std::string path_data(const GlyphPaths& paths) {
    std::ostringstream d;
    const auto point = [&d](Point p) { d << p.x << ' ' << p.y; };
    for (const Path& path : paths) {
        d << 'M';
        point(path.start);
        if (path.segments.empty()) {
            d << 'L'; // a path of one point: a dot, by the stroke's round ends
            point(path.start);
        }
        for (const Segment& segment : path.segments) {
            if (segment.curve) {
                d << 'C';
                point(segment.control1);
                d << ' ';
                point(segment.control2);
                d << ' ';
            } else {
                d << 'L';
            }
            point(segment.end);
        }
        if (path.closed()) {
            d << 'Z';
        }
    }
    return d.str();
}

void write_shape(std::ostream& out, const Shape& shape) {
    const Placement& at = shape.placement;
    // SVG's y grows downwards, so a y-up shape gets a negative y scale: with scale 4 and offset_y
    // 100, y = 10 lands at 100 - 40 = 60.
    out << "<path transform=\"matrix(" << at.scale << " 0 0 " << (at.y_up ? -at.scale : at.scale)
        << ' ' << at.offset_x << ' ' << at.offset_y << ")\" ";
    if (shape.paint == Paint::FILL) {
        out << "fill=\"" << grey_colour(shape.grey) << "\" fill-rule=\"nonzero\"";
    } else {
        // The transform scales the stroke too, so the width is divided by the scale first: 2
        // pixels at scale 8 are written as 0.25.
        out << "fill=\"none\" stroke=\"" << grey_colour(shape.grey) << "\" stroke-width=\""
            << shape.stroke_width / at.scale
            << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    }
    out << " d=\"" << path_data(shape.paths) << "\"/>\n";
}

} // namespace

std::string sheet_svg(const Sheet& sheet) {
    std::ostringstream out;
    out.precision(10); // half pixels of the tallest sheets, never an exponent
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << sheet.width << "\" height=\""
        << sheet.height << "\" viewBox=\"0 0 " << sheet.width << ' ' << sheet.height << "\">\n";
    out << "<rect width=\"" << sheet.width << "\" height=\"" << sheet.height
        << "\" fill=\"#ffffff\"/>\n";
    for (const Shape& shape : sheet.shapes) {
        write_shape(out, shape);
    }
    out << "</svg>\n";
    return out.str();
}

} // namespace quilmar::toolkit
