// Import on arbitrary source bytes, written to a file as the user's font
// would be. Either the import refuses the source with a message, or every
// character of the range gets a glyph of closed paths, and the font made of
// them is one that the check finds sound (or a glyph is refused as too
// large for the format), for every type and for grids from nearly the
// smallest to the largest.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz_check.hpp"
#include "imaging/outline_import.hpp"
#include "sound_font.hpp"
#include "toolkit/font_check.hpp"
#include "toolkit/paths_font.hpp"
#include "work_dir.hpp"

namespace {

using fuzz::check;
using quilmar::FontType;

struct Shape {
    FontType type;
    int grid_width;
    int grid_height;
};

// Each type once, on the default grid, on the widest one and on one so
// small that most steps round away.
constexpr Shape SHAPES[] = {{quilmar::FontType::FONT_BEZIER, 64, 64},
                            {quilmar::FontType::FONT_LINEAR, 256, 7},
                            {quilmar::FontType::FONT_BEZIER_SCRAMBLED, 2, 3}};

// Printable ASCII, as the import command takes by default.
constexpr quilmar::toolkit::CharRange CHARS{32, 126};

// One import of the source: a refusal that says why, or a clean font.
void check_import(const std::string& source, const Shape& shape) {
    quilmar::imaging::ImportRequest request;
    request.source = source;
    request.font_type = shape.type;
    request.grid_width = shape.grid_width;
    request.grid_height = shape.grid_height;
    request.chars = CHARS;
    const quilmar::FontHeader header{
        shape.type, static_cast<int16_t>(CHARS.first), static_cast<int16_t>(CHARS.last),
        static_cast<int16_t>(shape.grid_width), static_cast<int16_t>(shape.grid_height)};
    quilmar::imaging::ImportedGlyphs imported;
    try {
        imported = quilmar::imaging::import_outlines(request);
    } catch (const std::runtime_error& refusal) {
        check(std::string(refusal.what()).size() > 0);
        return;
    }
    check(imported.glyphs.size() == static_cast<size_t>(header.glyph_count()));
    for (const quilmar::toolkit::GlyphPaths& glyph : imported.glyphs) {
        for (const quilmar::toolkit::Path& path : glyph) {
            check(path.closed());
        }
    }
    quilmar::toolkit::Bytes font;
    try {
        font = quilmar::toolkit::font_of_paths(header, imported.glyphs);
    } catch (const std::runtime_error& refusal) {
        // Imported paths lie on the grid and repeat no point, so the one
        // refusal left is a glyph too large for the format.
        check(std::string(refusal.what()).find("too large") != std::string::npos);
        return;
    }
    const quilmar::toolkit::FontCheck found =
        quilmar::toolkit::check_font(quilmar::toolkit::bytes_in_memory(font));
    check(fuzz::is_sound(found));
    check(found.glyph_count == header.glyph_count());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source = (fuzz::work_dir() / "source.font").string();
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        check(static_cast<bool>(out.flush()));
    }
    for (const Shape& shape : SHAPES) {
        // A source that one shape refuses may yet give another a font:
        // too many points for a record on one grid can fit a coarser one.
        check_import(source, shape);
    }
    return 0;
}
