// The code of every byte value that is a leaf of a code tree.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "format/font_file.hpp"

namespace quilmar {

// Per byte value: empty when the value is no leaf; otherwise byte 0 is the
// code length L (1 to 255) and bytes 1 to ceil(L / 8) hold the code bits,
// first bit in the most significant bit of byte 1.
using CodeTable = std::array<std::vector<uint8_t>, 256>;

// Walks the tree depth first, left before right, from `node` at `depth`
// (the driver starts at node 1, depth 0, which also clears the table).
// A table whose node_count is 0 has no node to walk: no code is recorded.
void make_codes(const CodeTreeTable& table, CodeTable& code_table, uint8_t node, unsigned depth);

} // namespace quilmar
