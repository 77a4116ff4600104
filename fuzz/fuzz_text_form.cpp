// The text form on arbitrary bytes. Reading either fails at a place that
// exists in the text (a line of it, a column inside that line or just
// behind its end) or gives a font source; compiling a source either fails
// at a glyph's line or gives a font that the check finds sound (nothing
// wrong, or only glyphs that no turn can write). A font compiled from text
// comes back from its own text byte for byte, and its text is the text of
// the font compiled from it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font_text.hpp"
#include "fuzz_check.hpp"
#include "sound_font.hpp"
#include "toolkit/font_check.hpp"
#include "toolkit/font_compiler.hpp"
#include "toolkit/text_form.hpp"

namespace {

using fuzz::check;
using quilmar::toolkit::Bytes;
using quilmar::toolkit::TextError;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Columns count characters: the bytes that do not continue a UTF-8
// sequence.
int character_count(const std::string& line) {
    int count = 0;
    for (char c : line) {
        count += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    }
    return count;
}

void check_place(const TextError& error, const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    check(error.line >= 1 && static_cast<size_t>(error.line) <= lines.size());
    const std::string& line = lines[static_cast<size_t>(error.line) - 1];
    check(error.column >= 1 && error.column <= character_count(line) + 1);
    check(std::string(error.what()).size() > 0);
}

// The font, or nothing when compiling refuses the source at a real place.
std::optional<Bytes> compiled(const std::string& text) {
    try {
        return fuzz::font_of_text(text);
    } catch (const TextError& error) {
        check_place(error, text);
        return std::nullopt;
    }
}

void check_clean(const Bytes& font) {
    const quilmar::toolkit::FontCheck found =
        quilmar::toolkit::check_font(quilmar::toolkit::bytes_in_memory(font));
    check(fuzz::is_sound(found));
    check(found.glyph_count == quilmar::toolkit::FontView(font).header.glyph_count());
}

std::string text_of(const Bytes& font) {
    return fuzz::text_of(quilmar::toolkit::FontView(font));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<Bytes> font = compiled(text);
    if (!font) {
        return 0;
    }
    check_clean(*font);
    const std::string canonical = text_of(*font);
    const std::optional<Bytes> again = compiled(canonical);
    check(again.has_value() && *again == *font);
    check(text_of(*again) == canonical);
    return 0;
}
