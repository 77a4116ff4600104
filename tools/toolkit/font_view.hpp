// A font file read whole: its frame, its code tree and every glyph decoded
// with the font's own tree.
#pragma once

#include <cstdint>
#include <vector>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"

namespace quilmar::toolkit {

using Bytes = std::vector<uint8_t>;

struct FontView {
    FontHeader header;
    OffsetTable offsets;
    CodeTreeTable tree;
    Bytes file;

    // Throws std::runtime_error, saying what is wrong, when the file is no
    // font of the three types, its header is invalid or the frame does not
    // fit the file.
    explicit FontView(Bytes bytes);

    GlyphFormat format() const { return {header.font_type, header.grid_width, header.grid_height}; }
    size_t tree_start() const { return OFFSET_TABLE_START + 4 * offsets.size(); }
    size_t tree_end() const { return tree_start() + CODE_ENTRY_SIZE * (tree.node_count() + 1u); }
    // Glyph k decoded with the font's own tree; empty when it does not decode.
    Bytes record(int32_t glyph_index) const;
    uint32_t record_checksum() const;
};

} // namespace quilmar::toolkit
