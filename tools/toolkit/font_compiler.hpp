// Between a font file and its glyphs as commands: compiling writes a font
// with the conversion's own encoder, code tree and bit writer; decompiling
// reads one with the conversion's decoder.
#pragma once

#include "toolkit/font_view.hpp"
#include "toolkit/text_form.hpp"

namespace quilmar::toolkit {

// The font file: a code tree built from the glyphs' own byte counts and the
// checksum of their records. Throws TextError at a glyph's line when its
// record or its coded data would pass the 16384 bytes a reader takes.
Bytes compile_font(const FontSource& source);

// Every glyph as commands. Throws std::runtime_error naming the first glyph
// that does not decode or leaves its grid: such a glyph has no text that
// compiles back to it.
std::vector<GlyphCommands> decompile_font(const FontView& font);

} // namespace quilmar::toolkit
