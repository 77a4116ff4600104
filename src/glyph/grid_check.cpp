#include "glyph/grid_check.hpp"

#include <algorithm>
#include <array>

#include "glyph/record_walk.hpp"
#include "glyph/scrambler.hpp"

namespace quilmar {
namespace {

// One unsigned comparison per axis, a negative coordinate wrapping to a
// large value; no branch, so that whole records are checked at full speed.
unsigned inside(int x, int y, const GlyphFormat& format) {
    return static_cast<unsigned>(static_cast<unsigned>(x) <
                                 static_cast<unsigned>(format.grid_width)) &
           static_cast<unsigned>(static_cast<unsigned>(y) <
                                 static_cast<unsigned>(format.grid_height));
}

bool linear_fits(const GlyphFormat& format, const uint8_t* record) {
    unsigned fits = 1;
    for_each_linear_point(
        record, [&](const uint8_t* point) { fits &= inside(point[0], point[1], format); });
    return fits != 0;
}

bool bezier_fits(const GlyphFormat& format, const uint8_t* record) {
    unsigned fits = 1;
    for_each_bezier_point(record, [&](const uint8_t* point) {
        fits &= inside(load_coordinate(point), load_coordinate(point + 2), format);
    });
    return fits != 0;
}

// Deltas below the grid size keep every point inside the grid, since a
// point moves by at most one subtraction from inside it.
bool scrambled_fits(const GlyphFormat& format, const uint8_t* record, int32_t record_len,
                    int32_t glyph_index) {
    std::array<uint8_t, GLYPH_BUFFER_SIZE> plain;
    if (record_len < 1 || record_len > static_cast<int32_t>(plain.size())) {
        return false;
    }
    std::copy(record, record + record_len, plain.begin());
    ScrambleState state;
    scramble_start(state, glyph_index);
    unsigned fits = 1;
    walk_scrambled_pairs(
        plain.data(), [&](uint8_t& byte) { byte = unscramble_byte(state, byte); }, [] {},
        [&](const uint8_t* pair) { fits &= inside(pair[0], pair[1], format); });
    return fits != 0;
}

} // namespace

bool record_fits_grid(const GlyphFormat& format, const uint8_t* record, int32_t record_len,
                      int32_t glyph_index) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return linear_fits(format, record);
    case FontType::FONT_BEZIER:
        return bezier_fits(format, record);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return scrambled_fits(format, record, record_len, glyph_index);
    }
    return false;
}

} // namespace quilmar
