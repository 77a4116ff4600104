// A font's glyphs repeated to a larger font: real outlines, imported from
// a font of a hundred glyphs or so, in the numbers that the large
// benchmarks need.
#pragma once

#include <string>

#include "toolkit/font_assembly.hpp"

namespace bench {

// The glyphs of the font in file `source`, glyph k of the new font being
// glyph k mod n of the n in the source, `glyphs` of them (1 to 65536),
// numbered as the other benchmark fonts. Each stream is the source
// glyph's own, taken back from its decoded record. Throws
// std::runtime_error, saying why, for a source that cannot be read or a
// glyph of it that does not decode.
quilmar::toolkit::Assembly repeated_font(const std::string& source, int glyphs);

// Throws std::runtime_error, naming the glyph, unless every glyph of the
// font `repeated` has the commands of its glyph in `source`.
void check_repeats(const std::string& source, const quilmar::toolkit::Bytes& repeated);

} // namespace bench
