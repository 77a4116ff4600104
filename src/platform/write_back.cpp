#include "platform/write_back.hpp"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <unistd.h>

#include "platform/signals_held_back.hpp"

namespace quilmar {

WriteBack::~WriteBack() {
    stop();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void WriteBack::written(int fd, size_t n) {
    written_ += n;
    if (written_ - asked_at_ < WRITE_BACK_STEP) {
        return;
    }
    asked_at_ = written_;
    if (!syncer_tried_) {
        start_syncer(fd);
    }
    if (fd_ < 0) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        sync_wanted_ = true;
    }
    wanted_.notify_one();
}

void WriteBack::send_from(uint64_t offset) {
    const std::lock_guard lock(mutex_);
    sent_from_ = offset;
}

// Without a descriptor or a thread the final sync does all the work.
void WriteBack::start_syncer(int fd) {
    syncer_tried_ = true;
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) {
        return;
    }
    // Blocked signals, as the glyph workers have.
    const SignalsHeldBack held_back;
    try {
        syncer_ = std::thread([this] { sync_loop(); });
    } catch (const std::system_error&) {
        give_up_syncer(); // no thread, or no stack for one, left to have
    } catch (const std::bad_alloc&) {
        give_up_syncer(); // no memory to hand the thread its work
    }
}

void WriteBack::give_up_syncer() {
    ::close(fd_);
    fd_ = -1;
}

// One write-out at a time; whatever is asked for meanwhile is covered by
// the next one, which takes the whole file from where the write-outs
// begin: pages already on their way are left alone. One asked for is done
// even when the stop or the final sync comes first, so a file that grew
// past a step is always sent from here before stop() returns, however late
// this thread got to run.
void WriteBack::sync_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wanted_.wait(lock, [this] { return stopping_ || final_wanted_ || sync_wanted_; });
        if (!sync_wanted_) {
            break;
        }
        sync_wanted_ = false;
        const auto from = static_cast<off_t>(sent_from_);
        lock.unlock();
        const bool synced = sync_file_range(fd_, from, 0, SYNC_FILE_RANGE_WRITE) == 0;
        lock.lock();
        failed_ = failed_ || !synced;
    }
    if (final_wanted_) {
        lock.unlock();
        const int failure = fsync(fd_) == 0 ? 0 : errno;
        lock.lock();
        final_failure_ = failure;
    }
}

bool WriteBack::stop() {
    if (syncer_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wanted_.notify_one();
        syncer_.join();
    }
    return !failed_;
}

void WriteBack::start_final_sync() {
    if (!syncer_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        final_wanted_ = true;
    }
    wanted_.notify_one();
}

int WriteBack::final_sync(int fd) {
    if (!syncer_.joinable()) {
        return fsync(fd) == 0 ? 0 : errno;
    }
    start_final_sync();
    syncer_.join();
    return failed_ ? EIO : final_failure_;
}

} // namespace quilmar
