#include "toolkit/glyph_description.hpp"

#include "toolkit/glyph_commands.hpp"

namespace quilmar::toolkit {

void append_record_description(std::string& text, const GlyphFormat& format,
                               const std::vector<uint8_t>& record, int32_t glyph_index) {
    for (const GlyphCommand& command : commands_of_record(format, record, glyph_index)) {
        text += "  ";
        append_command_text(text, command);
        text += '\n';
    }
}

} // namespace quilmar::toolkit
