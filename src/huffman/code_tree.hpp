// The output's Huffman code tree, built from byte counts directly in the
// file's table form.
#pragma once

#include <array>
#include <cstdint>

#include "format/font_file.hpp"

namespace quilmar {

using ByteCounts = std::array<uint32_t, 256>;

// Fills entries 0 to node_count of `table` and returns node_count + 1, the
// number of entries the file carries. The low 24 bits of `checksum` go into
// the header.
int build_code_tree(CodeTreeTable& table, const ByteCounts& counters, uint32_t checksum);

} // namespace quilmar
