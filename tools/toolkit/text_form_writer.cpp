#include "toolkit/character_code.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/text_form.hpp"

namespace quilmar::toolkit {

std::string write_font_text(const FontHeader& header, const std::vector<GlyphCommands>& glyphs) {
    std::string text = "# quilmar font in text form; quilmar-font compile makes it a font\n";
    text += "type " + std::string(font_type_keyword(header.font_type)) + "\n";
    text += "characters " + std::to_string(header.first_char) + " to " +
            std::to_string(header.last_char) + "\n";
    text += "grid " + std::to_string(header.grid_width) + " " + std::to_string(header.grid_height) +
            "\n";
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const int32_t code = header.first_char + static_cast<int32_t>(k);
        // The character itself, where it prints, as a comment.
        const std::string code_text = std::to_string(code);
        const std::string label = character_label(code);
        text += "\nglyph " + code_text;
        if (label != code_text) {
            text += "  #" + label.substr(code_text.size());
        }
        text += "\n";
        for (const GlyphCommand& command : glyphs[k]) {
            text += "  " + command_text(command) + "\n";
        }
    }
    return text;
}

} // namespace quilmar::toolkit
