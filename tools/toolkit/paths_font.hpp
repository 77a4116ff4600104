// A complete font made from one set of glyph paths per character: each
// glyph's stream, the checksum of the decoded records, the font's own code
// tree built from the streams.
#pragma once

#include <cstdint>
#include <vector>

#include "format/font_file.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::toolkit {

// One path set per character from header.first_char to header.last_char,
// every point inside the header's grid. Throws std::runtime_error, naming
// the character, for the first glyph that the format cannot carry: its
// record or its coded data would pass the 16384 bytes a reader accepts.
std::vector<uint8_t> font_of_paths(const FontHeader& header, const std::vector<GlyphPaths>& glyphs);

} // namespace quilmar::toolkit
