// Two fonts compared as a device that reads them draws them: the frame
// (type, grid, character range), which codes only one of them holds, and
// glyph by glyph the contours and their points. Both fonts are walked one
// glyph at a time, so a font of any size is compared in little memory.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

#include "toolkit/char_range.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::toolkit {

enum class DifferenceKind {
    FONT_TYPE,  // a and b are FontType
    GRID,       // GridSize
    CHARACTERS, // CharRange
    ADDED,      // a code that only the second font holds; no sides
    MISSING,    // a code that only the first font holds; no sides
    CONTOURS,   // the glyph's contour counts, int32_t
    POINTS,     // one contour's point counts, int32_t
    POINT,      // one point of a contour, OutlinePoint
};

struct GridSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A point of a contour as it is listed: the start, then each segment's
// control points (for a curve) and its end.
struct OutlinePoint {
    Point at;
    bool control = false;
};

using DifferenceSide =
    std::variant<std::monostate, FontType, GridSize, CharRange, int32_t, OutlinePoint>;

struct Difference {
    DifferenceKind kind = DifferenceKind::FONT_TYPE;
    int32_t code = 0;    // for the glyph's differences
    int32_t contour = 0; // POINTS and POINT, counted from 1
    int32_t point = 0;   // POINT, counted from 1
    DifferenceSide a;
    DifferenceSide b;

    bool of_glyph() const { return kind >= DifferenceKind::ADDED; }
};

// A glyph of the font that does not decode: such a font cannot be compared.
struct UndecodableGlyph : std::runtime_error {
    UndecodableGlyph(bool in_first, int32_t code);
    bool in_first; // of the first font, else of the second
    int32_t code;
};

// The glyph of the code, which must lie in the font's range, as paths;
// throws UndecodableGlyph (with `in_first` as given) when it does not
// decode.
GlyphPaths glyph_paths(const FontView& font, int32_t code, bool in_first);

// Every difference, frame first, then glyph by glyph in the order of their
// codes; nothing when the fonts draw the same. Throws UndecodableGlyph.
std::vector<Difference> compare_fonts(const FontView& a, const FontView& b);

// The codes that have differences of their own, in order, each once.
std::vector<int32_t> differing_codes(const std::vector<Difference>& differences);

} // namespace quilmar::toolkit
