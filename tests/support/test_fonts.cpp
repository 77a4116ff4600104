/*
 * Builds fonts in memory from a header and, where there are glyphs, hand-made opcode streams, and
 * leaves the file layout to the toolkit's assembly.
 */
#include "support/test_fonts.hpp"

#include "format/glyph_forms.hpp"

namespace quilmar::test {

toolkit::Bytes empty_font(FontType type, int16_t width, int16_t height) {
    toolkit::Assembly assembly;
    assembly.header = FontHeader{type, 1, 0, width, height};
    return toolkit::assemble_font(assembly, 0);
}

toolkit::Bytes zigzag_font(int glyph_count, int lines, int16_t first_char) {
    toolkit::Assembly assembly;
    assembly.header = FontHeader{FontType::FONT_BEZIER, first_char,
                                 static_cast<int16_t>(first_char + glyph_count - 1), 200, 120};
    for (int k = 0; k < glyph_count; ++k) {
        // The start point stays inside the grid and varies with k, so the first 600 glyphs all
        // differ.
        toolkit::Bytes stream = {OP_MOVE, static_cast<uint8_t>(k % 200),
                                 static_cast<uint8_t>(k % 120)};
        for (int i = 0; i < lines; ++i) {
            // Steps wrap round the grid: from x = 10, +7 gives 17, and +193 gives 210, which is 10
            // again on a width of 200.
            stream.insert(stream.end(), {OP_LINE, static_cast<uint8_t>(i % 2 ? 193 : 7),
                                         static_cast<uint8_t>(i % 2 ? 117 : 3)});
        }
        stream.push_back(OP_END);
        assembly.streams.push_back(stream);
    }
    return toolkit::assemble_font_with_tree(assembly, toolkit::identity_code_tree());
}

} // namespace quilmar::test
