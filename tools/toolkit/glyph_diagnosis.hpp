// Why the decoder refuses a glyph. decode_glyph only answers 0; this walks
// the glyph's symbols, read with the decoder's own symbol reader, along the
// stream's grammar and names the first thing on which decoding stops.
#pragma once

#include <cstdint>
#include <string>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"

namespace quilmar::toolkit {

// For a glyph that decode_glyph refuses with a record capacity of
// GLYPH_BUFFER_SIZE: "the coded data ends inside the glyph, after 12
// symbols", "unknown command 7 at symbol 4", "its record passes 16384
// bytes".
std::string why_glyph_does_not_decode(const GlyphFormat& format, const CodeTreeTable& tree,
                                      const uint8_t* coded, uint16_t coded_len);

} // namespace quilmar::toolkit
