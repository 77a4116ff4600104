// Between a font file and its glyphs as commands: compiling writes a font
// with the conversion's own encoder, code tree and bit writer; decompiling
// reads one with the conversion's decoder. Both go glyph by glyph.
#pragma once

#include <functional>
#include <optional>

#include "toolkit/font_view.hpp"
#include "toolkit/progress_meter.hpp"
#include "toolkit/text_form.hpp"

namespace quilmar::toolkit {

// Where a font's bytes go, front to back.
using ByteWriter = std::function<void(const uint8_t* bytes, size_t length)>;

// The font of the text, written to `write` only once the whole text has
// been read: a code tree built from the glyphs' own byte counts and the
// checksum of their records. Throws what the reader throws, and TextError
// at a glyph's line when its record or its coded data would pass the 16384
// bytes a reader takes. The glyphs' streams wait between the passes in a
// StreamSpool. `progress`, if any, learns the glyph count and steps once a
// glyph read.
void compile_font(FontTextReader& text, const ByteWriter& write, ProgressMeter* progress = nullptr);

// Glyph k as commands. Throws std::runtime_error naming the glyph when it
// does not decode or leaves its grid: such a glyph has no text that
// compiles back to it.
GlyphCommands decompile_glyph(const FontView& font, int32_t glyph_index);
// The same from the bytes font.found_coded_bytes() read. Safe on any thread.
GlyphCommands decompile_glyph(const FontView& font, int32_t glyph_index,
                              const std::optional<Bytes>& coded);

} // namespace quilmar::toolkit
