// The final sync says what failed, whether it ran on the write-back thread
// (the file grew past a step) or on the caller: a write-out that failed
// while the file was written outweighs the sync's own result, and a file
// that cannot be synced gives the system's reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/write_back.hpp"
#include "support/temp_dir.hpp"

namespace quilmar {
namespace {

struct SyncCase {
    const char* name;
    bool pipe;          // else a regular file
    uint64_t written;   // bytes the writer reports
    int expected_error; // of final_sync
};

TEST(WriteBack, FinalSyncReportsWhatFailedOnEitherThread) {
    const SyncCase cases[] = {
        {"small file, synced by the caller", false, 10, 0},
        {"large file, synced by the thread", false, 3 * WRITE_BACK_STEP, 0},
        {"small pipe: the sync's own reason", true, 10, EINVAL},
        {"large pipe: its write-outs failed", true, 3 * WRITE_BACK_STEP, EIO},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        int fds[2] = {-1, -1};
        if (c.pipe) {
            ASSERT_EQ(pipe(fds), 0);
        } else {
            fds[0] = open(dir.file("f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fds[0], 0);
            ASSERT_EQ(write(fds[0], "font", 4), 4);
        }
        const int fd = c.pipe ? fds[1] : fds[0];
        {
            WriteBack write_back;
            for (uint64_t done = 0; done < c.written; done += WRITE_BACK_STEP / 4) {
                write_back.written(fd, std::min<uint64_t>(WRITE_BACK_STEP / 4, c.written - done));
            }
            write_back.start_final_sync();
            EXPECT_EQ(write_back.final_sync(fd), c.expected_error);
            // A second stop after the final sync finds nothing more to wait for.
            EXPECT_EQ(write_back.stop(), c.expected_error != EIO);
        }
        for (const int open_fd : fds) {
            if (open_fd >= 0) {
                close(open_fd);
            }
        }
    }
}

} // namespace
} // namespace quilmar
