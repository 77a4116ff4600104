// The names of the Unicode blocks that fonts most often cover, so that a
// list of covered codes can say what they are. A short table, not every
// block: a code outside it has no name here.
#pragma once

#include <cstdint>

namespace quilmar::toolkit {

struct UnicodeBlock {
    uint32_t first = 0;
    uint32_t last = 0;
    const char* name = "";
};

// The block that holds the code, or nullptr when the table has none.
const UnicodeBlock* unicode_block_of(uint32_t code);

} // namespace quilmar::toolkit
