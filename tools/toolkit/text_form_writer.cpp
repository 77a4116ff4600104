/*
 * Turns a font's header and its glyphs into pieces of text that come back as strings, so putting
 * them together is left to the caller. font_text_header gives the opening lines, and glyph_text
 * gives one block per glyph, begun by a blank line, with each command indented on a line of its
 * own.
 */
#include "toolkit/character_code.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/text_form.hpp"

namespace quilmar::toolkit {

std::string font_text_header(const FontHeader& header) {
    std::string text = "# quilmar font in text form; quilmar-font compile makes it a font\n";
    text += "type " + std::string(font_type_keyword(header.font_type)) + "\n";
    text += "characters " + std::to_string(header.first_char) + " to " +
            std::to_string(header.last_char) + "\n";
    text += "grid " + std::to_string(header.grid_width) + " " + std::to_string(header.grid_height) +
            "\n";
    return text;
}

std::string glyph_text(int32_t code, const GlyphCommands& commands) {
    // The character itself, where it prints, as a comment.
    const std::string code_text = std::to_string(code);
    const std::string label = character_label(code);
    std::string text = "\nglyph " + code_text;
    if (label != code_text) {
        // Counts on the label beginning with the code's own digits, which are dropped here because
        // they already stand after "glyph".
        text += "  #" + label.substr(code_text.size());
    }
    text += "\n";
    for (const GlyphCommand& command : commands) {
        text += "  ";
        append_command_text(text, command);
        text += '\n';
    }
    return text;
}

} // namespace quilmar::toolkit
