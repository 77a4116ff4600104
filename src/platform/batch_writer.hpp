// Writes blocks of a file at offsets known in advance, each in one call
// from many pieces, and, for a file made durable at its end, asks the disk
// to start on every block as soon as it is written, without waiting for
// it: the final sync then finds little left to do.
#pragma once

#include <cstdint>
#include <sys/uio.h>

namespace quilmar {

// Pieces of one block at most.
inline constexpr int BATCH_WRITER_PIECES = 1024;

// The errno value of the call that failed, else 0. to_disk: the disk is
// asked to start on the block once it is written.
int write_block_at(int fd, uint64_t offset, const iovec* pieces, int count, bool to_disk);

} // namespace quilmar
