// Writes a block of a file at an offset known in advance, in one call from
// many pieces.
#pragma once

#include <cstdint>
#include <sys/uio.h>

namespace quilmar {

// Pieces of one block at most.
inline constexpr int BLOCK_WRITE_PIECES = 1024;

// Writes all the pieces one after the other from offset on, however many
// calls it takes; the errno value of the call that failed, else 0.
int write_block_at(int fd, uint64_t offset, const iovec* pieces, int count);

} // namespace quilmar
