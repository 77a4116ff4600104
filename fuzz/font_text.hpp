// A font to its text form and a text back to a font, in memory, as
// decompile and compile make them.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/font_compiler.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/text_form.hpp"

namespace fuzz {

inline std::string text_of(const quilmar::toolkit::FontView& font) {
    std::string text = quilmar::toolkit::font_text_header(font.header);
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        text += quilmar::toolkit::glyph_text(font.header.first_char + k,
                                             quilmar::toolkit::decompile_glyph(font, k));
    }
    return text;
}

// The font's bytes; throws TextError where compile refuses the text.
inline quilmar::toolkit::Bytes font_of_text(const std::string& text) {
    quilmar::toolkit::FontTextReader reader(quilmar::toolkit::text_of_string(text));
    quilmar::toolkit::Bytes font;
    quilmar::toolkit::compile_font(reader, [&font](const uint8_t* bytes, size_t length) {
        font.insert(font.end(), bytes, bytes + length);
    });
    return font;
}

} // namespace fuzz
