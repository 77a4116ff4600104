// A decoded glyph record read back as paths: what a device that reads the
// font draws.
#pragma once

#include <cstdint>
#include <vector>

#include "format/glyph_forms.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::toolkit {

// The record must be one that decode_glyph produced for this format and
// glyph index. Each linear contour and each Bezier move begins a path;
// marks draw nothing.
GlyphPaths paths_of_record(const GlyphFormat& format, const std::vector<uint8_t>& record,
                           int32_t glyph_index);

} // namespace quilmar::toolkit
