#include "platform/batch_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quilmar {
namespace {

// Writes all the pieces from offset on, however many calls it takes; the
// errno value of the call that failed, else 0.
int write_pieces_at(int fd, uint64_t offset, const iovec* pieces, int count) {
    iovec part[BATCH_WRITER_PIECES];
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
        if (done == 0) {
            return ENOSPC;
        }
        offset += static_cast<uint64_t>(done);
        auto rest = static_cast<size_t>(done);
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

} // namespace

int write_block_at(int fd, uint64_t offset, const iovec* pieces, int count, bool to_disk) {
    const int failure = write_pieces_at(fd, offset, pieces, count);
    uint64_t length = 0;
    for (int i = 0; i < count; ++i) {
        length += pieces[i].iov_len;
    }
    // Only a start of the disk's work, never a wait for it: the sync at the
    // end makes the file durable, as it would without this.
    if (failure == 0 && to_disk && length > 0) {
        sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                        SYNC_FILE_RANGE_WRITE);
    }
    return failure;
}

} // namespace quilmar
