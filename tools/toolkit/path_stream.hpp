// Glyph paths written as the symbol stream of a font type.
#pragma once

#include <cstdint>
#include <vector>

#include "format/glyph_forms.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::toolkit {

// The stream of the paths for a font of the given format. Every point lies
// inside the grid. Linear fonts take straight segments only; in the
// scrambled type a run of straight segments becomes one polygon command, so
// a straight segment must not end where it starts.
std::vector<uint8_t> stream_of_paths(const GlyphFormat& format, const GlyphPaths& paths);

} // namespace quilmar::toolkit
