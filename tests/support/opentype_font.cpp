/*
 * Reads glyphs through FreeType, as paths in font units or as a filled picture. Each query loads
 * the character into the face's single glyph slot, so an outline from load holds just until the
 * next load. For paths, FreeType walks the outline and calls the four functions below, which
 * append to the GlyphPaths passed as the user pointer. A FreeType error becomes an exception in
 * check.
 */
#include "support/opentype_font.hpp"

#include <stdexcept>
#include <vector>

#include FT_OUTLINE_H

namespace quilmar::test {
namespace {

using toolkit::GlyphPaths;
using toolkit::Point;
using toolkit::Segment;

void check(FT_Error error, const std::string& what) {
    if (error != 0) {
        throw std::runtime_error("FreeType cannot " + what + " (error " + std::to_string(error) +
                                 ")");
    }
}

Point point_of(const FT_Vector* v) {
    return {static_cast<int>(v->x), static_cast<int>(v->y)};
}

GlyphPaths& paths_of(void* user) {
    return *static_cast<GlyphPaths*>(user);
}

int move_to(const FT_Vector* to, void* user) {
    paths_of(user).push_back({point_of(to), {}});
    return 0;
}

int line_to(const FT_Vector* to, void* user) {
    // back() relies on a path being there: FreeType begins each contour with move_to.
    paths_of(user).back().segments.push_back({false, {}, {}, point_of(to)});
    return 0;
}

// The sources hold no quadratic curves, and the fonts made from them none.
int conic_to(const FT_Vector*, const FT_Vector*, void*) {
    // A nonzero result stops the walk and comes back as its error, so a quadratic curve makes
    // glyph_paths throw.
    return 1;
}

int cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
             void* user) {
    paths_of(user).back().segments.push_back(
        {true, point_of(control1), point_of(control2), point_of(to)});
    return 0;
}

// FreeType closes every contour with a line to its start, also one that has
// arrived there already.
void drop_empty_closing_lines(GlyphPaths& paths) {
    for (toolkit::Path& path : paths) {
        const std::vector<Segment>& s = path.segments;
        // The closing line is empty when the segment before it already ends at the same point, for
        // instance both at (0, 0). A curve is kept, since it can return to its starting point and
        // still enclose an area.
        if (s.size() >= 2 && !s.back().curve &&
            toolkit::same_point(s.back().end, s[s.size() - 2].end)) {
            path.segments.pop_back();
        }
    }
}

} // namespace

OpenTypeFont::OpenTypeFont(const std::string& path) {
    check(FT_New_Face(library_.get(), path.c_str(), 0, &face_), "open " + path);
}

OpenTypeFont::~OpenTypeFont() {
    // The face must go before its library, which as a member is destroyed after this body.
    FT_Done_Face(face_);
}

int OpenTypeFont::units_per_em() const {
    return face_->units_per_EM;
}

bool OpenTypeFont::has_character(uint32_t code) const {
    return FT_Get_Char_Index(face_, code) != 0;
}

FT_Outline& OpenTypeFont::load(uint32_t code) const {
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    // Index 0 is FreeType's answer for a character the font does not map; loading it would yield
    // the missing-glyph shape instead of an error.
    if (index == 0) {
        throw std::runtime_error("no glyph for character " + std::to_string(code));
    }
    check(FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING),
          "load the glyph of character " + std::to_string(code));
    if (face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        throw std::runtime_error("the glyph of character " + std::to_string(code) +
                                 " is no outline");
    }
    return face_->glyph->outline;
}

int OpenTypeFont::advance_width(uint32_t code) const {
    // Called for its effect on the slot, from which the metrics are then read.
    load(code);
    return static_cast<int>(face_->glyph->metrics.horiAdvance);
}

GlyphPaths OpenTypeFont::glyph_paths(uint32_t code) const {
    FT_Outline& outline = load(code);
    // The two zeros are shift and delta, so the points arrive unchanged.
    const FT_Outline_Funcs walk{move_to, line_to, conic_to, cubic_to, 0, 0};
    GlyphPaths paths;
    check(FT_Outline_Decompose(&outline, &walk, &paths),
          "walk the outline of character " + std::to_string(code));
    drop_empty_closing_lines(paths);
    return paths;
}

imaging::GreyImage OpenTypeFont::filled_glyph(uint32_t code, int unit, int width,
                                              int height) const {
    FT_Outline& outline = load(code);
    // Font units to 26.6 pixels, then half a unit in from the bottom left.
    const FT_Fixed scale = static_cast<FT_Fixed>(unit) * 64 * 0x10000;
    // The matrix is in 16.16 fixed point and the result in 64ths of a pixel. With 4 pixels a unit,
    // x = 10 becomes 2560, and the shift of 128 makes it 2688, which is pixel 42 or (10 + 0.5) *
    // 4. The slot's outline is changed in place, which does no harm because the next query loads
    // it afresh.
    FT_Matrix matrix{scale, 0, 0, scale};
    FT_Outline_Transform(&outline, &matrix);
    FT_Outline_Translate(&outline, 32 * unit, 32 * unit);
    // Starts at zero, meaning uncovered, since the rasterizer draws into the buffer without
    // clearing it.
    std::vector<unsigned char> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    // A positive pitch puts the top row first, although the outline's y axis points up.
    bitmap.pitch = width;
    bitmap.buffer = coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    check(FT_Outline_Get_Bitmap(library_.get(), &outline, &bitmap),
          "fill the glyph of character " + std::to_string(code));
    imaging::GreyImage picture(width, height, 255);
    for (size_t i = 0; i < coverage.size(); ++i) {
        // Coverage counts ink, the picture counts light: full coverage of 255 becomes 0, black.
        picture.pixels[i] = static_cast<uint8_t>(255 - coverage[i]);
    }
    return picture;
}

} // namespace quilmar::test
