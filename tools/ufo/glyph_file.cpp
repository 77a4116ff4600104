/*
 * Turns one glyph into a .glif tree in memory, and derives a glyph's name and Unicode value from
 * its character code. The name follows from unicode_of_code: codes it accepts get a hex name, the
 * rest a decimal one. build_glyph_document adds the elements in order and hands each path to
 * add_contour, which sends its points through add_point. Saving the tree is left to the caller.
 */
#include "ufo/glyph_file.hpp"

#include <cstdio>

namespace quilmar::ufo {
namespace {

constexpr uint32_t LAST_UNICODE_VALUE = 0x10FFFF;
constexpr uint32_t FIRST_SURROGATE = 0xD800;
constexpr uint32_t LAST_SURROGATE = 0xDFFF;
constexpr uint32_t LAST_BMP_VALUE = 0xFFFF;

// `at_least` pads with zeros but never cuts: with 4, 0x41 gives "0041" and 0x1F600 gives "1F600".
std::string hex_digits(uint32_t value, int at_least) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", at_least, static_cast<unsigned>(value));
    return text;
}

// A null `type` leaves the attribute out, which is how a .glif marks an off-curve control point.
void add_point(pugi::xml_node contour, toolkit::Point p, const char* type) {
    pugi::xml_node point = contour.append_child("point");
    point.append_attribute("x") = p.x;
    point.append_attribute("y") = p.y;
    if (type != nullptr) {
        point.append_attribute("type") = type;
    }
}

void add_segment(pugi::xml_node contour, const toolkit::Segment& segment) {
    if (segment.curve) {
        add_point(contour, segment.control1, nullptr);
        add_point(contour, segment.control2, nullptr);
        add_point(contour, segment.end, "curve");
    } else {
        add_point(contour, segment.end, "line");
    }
}

// A closed contour is a ring: its first segment starts at its last point,
// which is the path's start, so the start is not written on its own.
void add_contour(pugi::xml_node outline, const toolkit::Path& path) {
    pugi::xml_node contour = outline.append_child("contour");
    // A closed square of four lines gives four points; an open path of three lines also gives
    // four, the "move" included.
    if (!path.closed()) {
        add_point(contour, path.start, "move");
    }
    for (const toolkit::Segment& segment : path.segments) {
        add_segment(contour, segment);
    }
}

} // namespace

std::optional<uint32_t> unicode_of_code(int32_t code) {
    if (code < 0) {
        return std::nullopt;
    }
    const auto value = static_cast<uint32_t>(code);
    if (value > LAST_UNICODE_VALUE || (value >= FIRST_SURROGATE && value <= LAST_SURROGATE)) {
        return std::nullopt;
    }
    return value;
}

std::string glyph_name_of_code(int32_t code) {
    if (const auto value = unicode_of_code(code)) {
        return *value <= LAST_BMP_VALUE ? "uni" + hex_digits(*value, 4)
                                        : "u" + hex_digits(*value, 5);
    }
    // Widened to 64 bits before the sign is turned, since the negative of the lowest int32_t,
    // 2147483648, does not fit in 32 bits.
    return code < 0 ? "code_minus" + std::to_string(-static_cast<int64_t>(code))
                    : "code" + std::to_string(code);
}

void build_glyph_document(pugi::xml_document& document, const UfoGlyph& glyph) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("glyph");
    root.append_attribute("name") = glyph.name.c_str();
    root.append_attribute("format") = 2;
    root.append_child("advance").append_attribute("width") = glyph.advance_width;
    // A code outside Unicode, such as a surrogate, gets no `unicode` element; the glyph is then
    // known by its name alone.
    if (glyph.unicode) {
        root.append_child("unicode").append_attribute("hex") =
            hex_digits(*glyph.unicode, 4).c_str();
    }
    if (!glyph.paths.empty()) {
        pugi::xml_node outline = root.append_child("outline");
        for (const toolkit::Path& path : glyph.paths) {
            add_contour(outline, path);
        }
    }
}

} // namespace quilmar::ufo
