// A font written as a UFO 3 font source, the directory that font editors
// open and font compilers build OpenType fonts from:
//
//   metainfo.plist        who wrote it, format version 3
//   fontinfo.plist        family and style name; units per em and the
//                         ascender are the grid's height, the descender 0,
//                         so the em is the glyph's cell with y = 0 at the
//                         baseline
//   layercontents.plist   the one layer, in glyphs/
//   glyphs/contents.plist each glyph's name and file, by character code
//   glyphs/*.glif         one glyph per character code, as the cell's width
//                         wide as the font has no advance widths of its own
//
// There is no lib.plist: the one thing it would hold here, the glyph order
// (public.glyphOrder), makes FontForge 20230101 crash while it opens the
// source, and editors order glyphs by their Unicode values anyway. The font is read glyph by glyph,
// each glyph written before the next is decoded.
#pragma once

#include <string>

#include "toolkit/font_view.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::ufo {

struct UfoNames {
    std::string family;
    std::string style;
};

// Writes the UFO into `directory`, which must exist and be empty; every file
// is synced to the disk. Throws std::runtime_error, saying what went wrong,
// for a glyph that does not decode or a file that cannot be written.
// `progress`, if any, steps once a glyph written.
void write_ufo(const toolkit::FontView& font, const UfoNames& names, const std::string& directory,
               toolkit::ProgressMeter* progress = nullptr);

} // namespace quilmar::ufo
