/*
 * Gathers scattered pieces into one positioned write, then resumes after each short write from the
 * first unwritten byte.
 */
#include "platform/block_write.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace quilmar {

int write_block_at(int fd, uint64_t offset, const iovec* pieces, int count) {
    // A copy, because short writes trim entries in place; count must not exceed
    // BLOCK_WRITE_PIECES.
    iovec part[BLOCK_WRITE_PIECES];
    std::copy_n(pieces, count, part);
    iovec* next = part;
    int left = count;
    while (left > 0) {
        const ssize_t done = pwritev(fd, next, left, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return errno;
        }
        // Retrying without progress could loop forever.
        if (done == 0) {
            return ENOSPC;
        }
        offset += static_cast<uint64_t>(done);
        auto rest = static_cast<size_t>(done);
        // With pieces of 10 and 20 bytes and 15 done, the first is dropped and the second resumes
        // 5 bytes in.
        while (left > 0 && rest >= next->iov_len) {
            rest -= next->iov_len;
            ++next;
            --left;
        }
        if (rest > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + rest;
            next->iov_len -= rest;
        }
    }
    return 0;
}

} // namespace quilmar
