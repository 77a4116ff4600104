// A sheet written as an SVG picture: each shape one path element in its own
// coordinates (a glyph in its font's grid, y upwards), placed by a
// transform, so that the picture keeps the font's points.
#pragma once

#include <string>

#include "toolkit/sheet_layout.hpp"

namespace quilmar::toolkit {

std::string sheet_svg(const Sheet& sheet);

} // namespace quilmar::toolkit
