// Assembles complete font files from plain glyph streams: the companion
// tools make fonts with it, and the tests make their fixtures with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"

namespace quilmar::toolkit {

using Bytes = std::vector<uint8_t>;

// A tree in which every byte value's code is its own eight bits, most
// significant first: coding a stream with it leaves the bytes as they are.
CodeTreeTable identity_code_tree();

// The font's checksum: the sum of the bytes of every glyph's decoded record.
// Returns false if a stream does not decode.
bool record_checksum(const GlyphFormat& format, const std::vector<Bytes>& streams,
                     uint32_t& checksum);

struct Assembly {
    FontHeader header;
    std::vector<Bytes> streams; // one per glyph, first_char to last_char
    uint32_t first_offset = 0;  // where the first glyph begins, zeros before it; 0: behind the tree
};

// Codes the streams with a tree built from their byte counts, the header
// carrying `checksum`.
Bytes assemble_font(const Assembly& assembly, uint32_t checksum);

// Codes the streams with the given tree, written as entries 0 to its
// node_count; the tree must have a code for every byte the streams hold.
Bytes assemble_font_with_tree(const Assembly& assembly, const CodeTreeTable& tree);

} // namespace quilmar::toolkit
