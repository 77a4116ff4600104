/*
 * Fills the run state in a fixed order: the header comes first because the glyph format is taken
 * from it, and the offset table is allocated before it is read.
 */
#include "support/font_frame.hpp"

#include "conversion/startup.hpp"

namespace quilmar::test {

bool read_font_frame(RunState& state, const std::string& name) {
    if (!state.input.open(name)) {
        return false;
    }
    state.header = read_header(state.input);
    state.format =
        GlyphFormat{state.header.font_type, state.header.grid_width, state.header.grid_height};
    allocate_offset_table(state);
    read_offset_table(state);
    read_code_tree(state);
    return true;
}

} // namespace quilmar::test
