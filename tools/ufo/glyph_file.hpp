// One glyph of a UFO as its .glif file (glyph format 2): name, Unicode
// value, advance width and outline.
//
// Paths become contours point by point: a straight segment is a `line`
// point, a cubic one two off-curve points and a `curve` point. A path that
// ends where it starts is a closed contour, whose last point is its start;
// any other path is an open contour, whose first point is a `move`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "toolkit/glyph_path.hpp"

namespace quilmar::ufo {

struct UfoGlyph {
    std::string name;
    std::optional<uint32_t> unicode;
    int advance_width = 0;
    toolkit::GlyphPaths paths;
};

// The character code as a Unicode value: the codes 0 to 10FFFF hex other
// than the surrogates; nothing for any other code.
std::optional<uint32_t> unicode_of_code(int32_t code);

// A name that font editors and compilers take for the glyph of a code:
// "uni0041" and "u1F600" for Unicode values, "code_minus5" for code -5 and
// "code55296" for other codes outside Unicode.
std::string glyph_name_of_code(int32_t code);

// The glyph's .glif document.
void build_glyph_document(pugi::xml_document& document, const UfoGlyph& glyph);

} // namespace quilmar::ufo
