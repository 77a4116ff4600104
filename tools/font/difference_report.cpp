/*
 * Turns the differences found between two fonts into text lines or one JSON object. Both forms
 * take the word for a kind from kind_word and turn the two sides into output by visiting the
 * variant that holds them, so a new kind or a new side type has to be added to both. Nothing here
 * keeps state: each result depends on the arguments alone.
 */
#include "font/difference_report.hpp"

#include "toolkit/character_code.hpp"
#include "toolkit/font_type_names.hpp"

namespace quilmar::font {
namespace {

using toolkit::CharRange;
using toolkit::Difference;
using toolkit::DifferenceKind;
using toolkit::GridSize;
using toolkit::OutlinePoint;

// Joins several lambdas into one object whose call operators overload each other, so that
// std::visit picks the lambda by the type the variant holds.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Lets the compiler deduce the base types from the lambdas in the braces; aggregates need this
// guide before C++20.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

const char* kind_word(DifferenceKind kind) {
    switch (kind) {
    case DifferenceKind::FONT_TYPE:
        return "type";
    case DifferenceKind::GRID:
        return "grid";
    case DifferenceKind::CHARACTERS:
        return "characters";
    case DifferenceKind::ADDED:
        return "added";
    case DifferenceKind::MISSING:
        return "missing";
    case DifferenceKind::CONTOURS:
        return "contours";
    case DifferenceKind::POINTS:
        return "points";
    case DifferenceKind::POINT:
        return "point";
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so
    // compilers can warn when a new kind lacks its word.
    return "?";
}

// std::visit needs the same return type from each lambda, hence the explicit std::string in the
// first ones. A control point at (6, 10) becomes "control (6, 10)", a plain one "(6, 10)".
std::string side_text(const toolkit::DifferenceSide& side) {
    return std::visit(
        Overloaded{
            [](std::monostate) { return std::string(); },
            [](FontType type) { return std::string(toolkit::font_type_keyword(type)); },
            [](GridSize grid) {
                return std::to_string(grid.width) + " x " + std::to_string(grid.height);
            },
            [](CharRange range) {
                return std::to_string(range.first) + " to " + std::to_string(range.last);
            },
            [](int32_t count) { return std::to_string(count); },
            [](OutlinePoint p) {
                return std::string(p.control ? "control " : "") + "(" + std::to_string(p.at.x) +
                       ", " + std::to_string(p.at.y) + ")";
            },
        },
        side);
}

// The default-built value for an empty side is JSON null. Braced pairs that start with a string
// become an object, and ordered_json keeps them in the order written.
nlohmann::ordered_json side_json(const toolkit::DifferenceSide& side) {
    return std::visit(
        Overloaded{
            [](std::monostate) { return nlohmann::ordered_json(); },
            [](FontType type) { return nlohmann::ordered_json(toolkit::font_type_keyword(type)); },
            [](GridSize grid) {
                return nlohmann::ordered_json{{"width", grid.width}, {"height", grid.height}};
            },
            [](CharRange range) {
                return nlohmann::ordered_json{{"first", range.first}, {"last", range.last}};
            },
            [](int32_t count) { return nlohmann::ordered_json(count); },
            [](OutlinePoint p) {
                return nlohmann::ordered_json{{"x", p.at.x}, {"y", p.at.y}, {"control", p.control}};
            },
        },
        side);
}

// "contour 1 point 3", "contour 1 points", "contours", or the frame's word.
std::string place_text(const Difference& d) {
    switch (d.kind) {
    case DifferenceKind::POINTS:
        return "contour " + std::to_string(d.contour) + " points";
    case DifferenceKind::POINT:
        return "contour " + std::to_string(d.contour) + " point " + std::to_string(d.point);
    default:
        return kind_word(d.kind);
    }
}

} // namespace

std::string difference_line(const Difference& d) {
    std::string line = d.of_glyph() ? toolkit::character_label(d.code) + ": " : "";
    line += place_text(d);
    // Only `a` is tested, so a difference must fill both sides or neither. With 12 and 13 the line
    // ends in ": 12 -> 13"; an added glyph ends after its word.
    if (!std::holds_alternative<std::monostate>(d.a)) {
        line += ": " + side_text(d.a) + " -> " + side_text(d.b);
    }
    return line;
}

nlohmann::ordered_json differences_json(const std::string& a_name, const std::string& b_name,
                                        const std::vector<Difference>& differences) {
    // Made an array explicitly so that equal fonts give [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Difference& d : differences) {
        nlohmann::ordered_json item = {{"what", kind_word(d.kind)}};
        if (d.of_glyph()) {
            item["code"] = d.code;
        }
        // Keys that do not apply are left out, not set to null: a point count that goes from 12 to
        // 13 in contour 1 has "contour" but no "point".
        if (d.kind == DifferenceKind::POINTS || d.kind == DifferenceKind::POINT) {
            item["contour"] = d.contour;
        }
        if (d.kind == DifferenceKind::POINT) {
            item["point"] = d.point;
        }
        if (!std::holds_alternative<std::monostate>(d.a)) {
            item["a"] = side_json(d.a);
            item["b"] = side_json(d.b);
        }
        list.push_back(std::move(item));
    }
    return {{"a", a_name}, {"b", b_name}, {"same", differences.empty()}, {"differences", list}};
}

} // namespace quilmar::font
