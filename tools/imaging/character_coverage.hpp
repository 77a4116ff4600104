// The characters a source font maps, as FreeType's Unicode character map
// gives them: runs of consecutive codes, each split where a Unicode block
// that the tools name begins or ends, so that each run lies in one block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/unicode_blocks.hpp"

namespace quilmar::imaging {

struct CoveredRun {
    uint32_t first = 0;
    uint32_t last = 0;
    const toolkit::UnicodeBlock* block = nullptr; // none when the table has no name
};

// In the order of their codes. Throws std::runtime_error with a message for
// the user when the source cannot be opened, has no such face or no Unicode
// character map.
std::vector<CoveredRun> character_coverage(const std::string& source, long face_index);

} // namespace quilmar::imaging
