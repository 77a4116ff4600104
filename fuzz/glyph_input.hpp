// The input of the glyph-level fuzz targets, and of the seeds made for
// them: type, width - 1, height - 1, capacity (2 bytes), glyph index (2
// bytes), 1024 tree bytes, then the coded bytes; missing bytes are 0. The
// coded bytes sit in a vector of exactly their length, so a read past them
// is caught.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"
#include "format/little_endian.hpp"
#include "fuzz_check.hpp"

namespace fuzz {

struct GlyphInput {
    quilmar::GlyphFormat format;
    uint16_t capacity = 0;
    int32_t glyph_index = 0;
    quilmar::CodeTreeTable tree;
    std::vector<uint8_t> coded;
};

inline GlyphInput read_glyph_input(const uint8_t* data, size_t size) {
    constexpr size_t PARAMETER_BYTES = 7;
    constexpr size_t TREE_BYTES = quilmar::CODE_TREE_ENTRIES * quilmar::CODE_ENTRY_SIZE;
    std::vector<uint8_t> head(PARAMETER_BYTES + TREE_BYTES, 0);
    std::memcpy(head.data(), data, std::min(size, head.size()));
    const size_t coded_start = std::min(size, head.size());

    GlyphInput input;
    input.format =
        quilmar::GlyphFormat{static_cast<quilmar::FontType>(head[0] % 3),
                             static_cast<int16_t>(head[1] + 1), static_cast<int16_t>(head[2] + 1)};
    input.capacity = quilmar::load_le16(&head[3]);
    input.glyph_index = quilmar::load_le16(&head[5]);
    for (size_t i = 0; i < quilmar::CODE_TREE_ENTRIES; ++i) {
        input.tree.set_entry_bytes(i, &head[PARAMETER_BYTES + 4 * i]);
    }
    input.coded.assign(data + coded_start,
                       data + coded_start + std::min<size_t>(size - coded_start, 65535));
    return input;
}

} // namespace fuzz
