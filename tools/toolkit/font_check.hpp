// Everything wrong with a font file, as far as it can be read: its frame,
// where each glyph's coded bytes lie, whether each glyph decodes, stays
// inside its grid and can be written turned, and its checksum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/font_view.hpp"

namespace quilmar::toolkit {

struct FontProblem {
    std::optional<int32_t> code; // the glyph's character code, if it is a glyph's
    std::string text;
};

struct FontCheck {
    std::vector<FontProblem> problems;
    int32_t glyph_count = 0; // 0 when the frame cannot be read
};

// A problem with one glyph does not stop the check: every glyph whose
// bytes can be found is decoded. A frame that cannot be read is the one
// problem reported.
FontCheck check_font(Bytes file);

} // namespace quilmar::toolkit
