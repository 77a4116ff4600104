// Every reader of quilmar-font on arbitrary font bytes, in process: the
// font's frame and each of its glyphs, check's analysis, the descriptions
// that show and info print, and decompile's text. None may crash or meet
// undefined behaviour, they must agree on which glyphs can be read, and a
// font that check finds clean must make a text that compiles to a font
// whose text is the same again, and whose compiled bytes are the same
// again.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "font_text.hpp"
#include "fuzz_check.hpp"
#include "glyph/grid_check.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/font_check.hpp"
#include "toolkit/font_compiler.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_description.hpp"

namespace {

using fuzz::check;
using fuzz::text_of;

using quilmar::toolkit::Bytes;
using quilmar::toolkit::FontView;

// The font of a text; false when a glyph's coded data would pass what a
// reader takes, which a new code tree may bring about.
bool compiled(const std::string& text, Bytes& font) {
    try {
        font = fuzz::font_of_text(text);
    } catch (const quilmar::toolkit::TextError& error) {
        check(std::string(error.what()).find("coded data") != std::string::npos);
        return false;
    }
    return true;
}

// What show and info say of each glyph, and whether it is sound.
size_t sound_glyphs(const FontView& font) {
    size_t sound = 0;
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        quilmar::toolkit::character_label(font.header.first_char + k);
        if (!font.coded_bytes_found(k)) {
            check(!quilmar::toolkit::coded_bytes_fault(font, k).empty());
            check(font.record(k).empty());
            continue;
        }
        check(font.coded_bytes(k).size() == font.offsets[size_t(k) + 1] - font.offsets[size_t(k)]);
        const Bytes record = font.record(k);
        if (record.empty()) {
            continue;
        }
        std::string description;
        quilmar::toolkit::append_record_description(description, font.format(), record, k);
        sound += quilmar::record_fits_grid(font.format(), record.data(),
                                           static_cast<int32_t>(record.size()), k)
                     ? 1
                     : 0;
    }
    return sound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes bytes(data, data + size);
    const quilmar::toolkit::FontCheck found =
        quilmar::toolkit::check_font(quilmar::toolkit::bytes_in_memory(bytes));
    std::optional<FontView> font;
    try {
        font.emplace(bytes);
    } catch (const std::runtime_error& error) {
        check(found.glyph_count == 0 && found.problems.size() == 1 &&
              found.problems[0].text == error.what());
        return 0;
    }
    check(font->file_size() == size);
    font->record_checksum();
    const size_t sound = sound_glyphs(*font);
    if (!found.problems.empty()) {
        return 0;
    }
    check(sound == static_cast<size_t>(font->header.glyph_count()));
    const std::string text = text_of(*font);
    Bytes once;
    if (!compiled(text, once)) {
        return 0;
    }
    const FontView again(once);
    check(quilmar::toolkit::check_font(quilmar::toolkit::bytes_in_memory(once)).problems.empty());
    check(text_of(again) == text);
    Bytes twice;
    check(compiled(text_of(again), twice));
    check(twice == once);
    return 0;
}
