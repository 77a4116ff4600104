// An OpenType (or any) font opened by FreeType, for checking what a font
// compiler made of an exported font source: its glyphs' outlines in font
// units, and a glyph filled by FreeType in the frame that quilmar-font's
// sheet draws a glyph grid in.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/freetype_library.hpp"
#include "imaging/grey_image.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::test {

class OpenTypeFont {
  public:
    // Throws std::runtime_error when FreeType cannot open the font.
    explicit OpenTypeFont(const std::string& path);
    ~OpenTypeFont();
    OpenTypeFont(const OpenTypeFont&) = delete;
    OpenTypeFont& operator=(const OpenTypeFont&) = delete;

    int units_per_em() const;
    bool has_character(uint32_t code) const;
    // In font units, as FreeType reads it unscaled.
    int advance_width(uint32_t code) const;
    // Each contour as a path closed on its start, in font units.
    toolkit::GlyphPaths glyph_paths(uint32_t code) const;
    // The glyph filled by FreeType's rasterizer, anti-aliased, into a
    // picture `width` x `height` pixels (0 black, 255 white): one font unit
    // is `unit` pixels and the font's point (x, y) lies at pixel
    // ((x + 0.5) * unit, height - (y + 0.5) * unit), where the sheet puts
    // the grid point (x, y).
    imaging::GreyImage filled_glyph(uint32_t code, int unit, int width, int height) const;

  private:
    // The glyph in the face's slot, unscaled and unhinted.
    FT_Outline& load(uint32_t code) const;

    imaging::FreeTypeLibrary library_;
    FT_Face face_ = nullptr;
};

} // namespace quilmar::test
