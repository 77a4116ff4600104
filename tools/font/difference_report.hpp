// The differences of two fonts as `diff` reports them: one line each, or
// one JSON object.
//
// Lines: the frame first ("type: linear -> bezier", "grid: 24 x 36 ->
// 36 x 24", "characters: 48 to 57 -> 48 to 58"), then each glyph's, led by
// its code: "58 ':': added" (only the second font has it), "47 '/':
// missing" (only the first), "65 'A': contours: 2 -> 3", "65 'A': contour
// 1 points: 12 -> 13", "65 'A': contour 1 point 3: (5, 10) -> control
// (6, 10)". Contours and points count from 1.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "toolkit/font_comparison.hpp"

namespace quilmar::font {

std::string difference_line(const toolkit::Difference& difference);

// {"a": NAME, "b": NAME, "same": BOOL, "differences": [...]}, each
// difference an object with "what" (type, grid, characters, added,
// missing, contours, points, point), its place ("code", "contour",
// "point") and its two sides "a" and "b".
nlohmann::ordered_json differences_json(const std::string& a_name, const std::string& b_name,
                                        const std::vector<toolkit::Difference>& differences);

} // namespace quilmar::font
