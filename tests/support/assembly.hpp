// Test fonts in a line: one stream per glyph from `first` on.
#pragma once

#include <utility>
#include <vector>

#include "toolkit/font_assembly.hpp"

namespace quilmar::test {

inline toolkit::Assembly assembly_of(FontType type, int16_t first, int16_t width, int16_t height,
                                     std::vector<toolkit::Bytes> streams) {
    toolkit::Assembly assembly;
    const auto last = static_cast<int16_t>(first + static_cast<int>(streams.size()) - 1);
    assembly.header = FontHeader{type, first, last, width, height};
    assembly.streams = std::move(streams);
    return assembly;
}

} // namespace quilmar::test
