// Everything wrong with a font file, as far as it can be read: its frame,
// where each glyph's coded bytes lie, whether each glyph decodes, stays
// inside its grid and can be written turned, and its checksum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/font_view.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::toolkit {

struct FontProblem {
    std::optional<int32_t> code; // the glyph's character code, if it is a glyph's
    std::string text;
};

struct FontCheck {
    std::vector<FontProblem> problems;
    int32_t glyph_count = 0; // 0 when the frame cannot be read
};

// Why glyph k's coded bytes are not where a reader finds them, for a glyph
// whose font.coded_bytes_found(k) is false: offsets that run backwards, a
// coded length over 16384, or bytes past the file's end.
std::string coded_bytes_fault(const FontView& font, int32_t glyph_index);

// A problem with one glyph does not stop the check: every glyph whose
// bytes can be found is decoded. A frame that cannot be read is the one
// problem reported. Throws ReadError when the file cannot be read.
// `progress`, if any, learns the glyph count and steps once a glyph.
FontCheck check_font(std::shared_ptr<FontBytes> file, ProgressMeter* progress = nullptr);

} // namespace quilmar::toolkit
