// What every converted font must satisfy, checked against the font it was
// converted from.
#pragma once

#include "toolkit/font_view.hpp"

namespace quilmar::test {

using toolkit::Bytes;
using toolkit::FontView;

// Same type and character range, exchanged grid, glyphs back to back from
// directly behind the new tree to the end of the file, every glyph decoding
// to the turned record of its input twin, and the checksum of the turned
// records in the header. Reports each difference as a test failure.
void expect_turned_twin(const FontView& in, const FontView& out);

} // namespace quilmar::test
