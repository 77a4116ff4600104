// Glyph paths and the toolkit's glyph commands, both ways: the importer
// writes its paths through the commands' records, and the sheet draws the
// commands of a decoded record as paths.
#pragma once

#include <cstdint>

#include "toolkit/glyph_commands.hpp"
#include "toolkit/glyph_path.hpp"

namespace quilmar::toolkit {

// The commands of the paths in a font of the given type: each path a
// contour in the linear type (which takes straight segments only), a move
// followed by its segments in the Bezier types. In the scrambled type a run
// of two or more straight segments becomes one poly, so a straight segment
// there must not end where it starts. Throws std::invalid_argument for
// paths the type cannot carry.
GlyphCommands commands_of_paths(FontType font_type, const GlyphPaths& paths);

// Each contour and each move begins a path; a line or curve before the
// first move draws from (0, 0); marks draw nothing.
GlyphPaths paths_of_commands(const GlyphCommands& commands);

// The decoded record of the paths' glyph; every point must lie inside the
// grid (else std::invalid_argument).
Bytes record_of_paths(const GlyphFormat& format, const GlyphPaths& paths, int32_t glyph_index);

// The paths of a record that decode_glyph produced for this format and
// glyph index.
GlyphPaths paths_of_record(const GlyphFormat& format, const Bytes& record, int32_t glyph_index);

} // namespace quilmar::toolkit
