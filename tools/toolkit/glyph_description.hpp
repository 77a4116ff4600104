// A decoded glyph record in words: one line per contour or command, with
// every point absolute.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/glyph_forms.hpp"

namespace quilmar::toolkit {

// The record must be one that decode_glyph produced for this format and
// glyph index. Appends its lines to `text`, each as "  LINE\n": lines such
// as "contour (1, 1) (4, 1)", "move (3, 4)", "curve (1, 2) (3, 4) (5, 6)",
// "poly (2, 2) (2, 5)" or "mark".
void append_record_description(std::string& text, const GlyphFormat& format,
                               const std::vector<uint8_t>& record, int32_t glyph_index);

} // namespace quilmar::toolkit
