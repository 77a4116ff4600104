// The plain tree walk over a glyph's coded bytes, one bit a step: the
// reference that the fast reader (symbol_reader.hpp) is held to, and the
// fast reader's own fallback for every code its tables leave open.
#pragma once

#include <cstdint>

#include "format/font_file.hpp"

namespace quilmar {

// One symbol, walking the tree from the root; bits are read from the most
// significant bit of each byte down. On -1 (the coded bytes end inside a
// code) the read state is left at the start of the incomplete symbol.
int16_t read_symbol(const CodeTreeTable& tree, const uint8_t* coded, uint16_t coded_len,
                    uint16_t& read_pos, uint8_t& read_mask);

} // namespace quilmar
