// Sends a file being written on its way to the disk while the writing still
// goes on, so that the sync that makes it durable at the end finds little
// left to do: every so many bytes a thread of its own asks the disk to start
// writing whatever of the file it has not started on yet, without waiting
// for it and without flushing the disk's cache (the final sync does both),
// and the writer never waits for the disk. A file that never grows beyond
// the first step starts no thread. A part that is written again at the end
// (a frame filled in once the rest is known) can be left to the final sync,
// so that it goes to the disk once. The final sync runs on the same thread,
// so that the writer can give back what it no longer needs while the disk
// catches up, and waits for it only where the sync must be done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quilmar {

// Output bytes between two syncs asked for.
inline constexpr uint64_t WRITE_BACK_STEP = 1024 * 1024;

class WriteBack {
  public:
    WriteBack() = default;
    ~WriteBack();
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    // n more bytes were handed to the file open as fd. The syncs work on a
    // descriptor of their own, so fd may be closed at any time.
    void written(int fd, size_t n);
    // The write-outs leave the bytes before offset alone from now on: they
    // are written again before the final sync, which sends them once.
    void send_from(uint64_t offset);
    // Waits for the write-out under way and one asked for, and ends the
    // thread. False when one failed: what was written may not be on the disk.
    bool stop();
    // Nothing more is written: the thread, where it runs, syncs the file's
    // data and size to the disk once its write-out under way is done, and
    // ends.
    void start_final_sync();
    // Returns once the file open as fd is synced, by the thread or, without
    // it, here: 0, or the errno value of what failed (EIO for a write-out
    // asked for while the file was written).
    int final_sync(int fd);

  private:
    void start_syncer(int fd);
    void give_up_syncer();
    void sync_loop();

    int fd_ = -1; // the syncs' own descriptor
    bool syncer_tried_ = false;
    uint64_t written_ = 0;
    uint64_t asked_at_ = 0; // written_ when the last sync was asked for
    std::thread syncer_;
    std::mutex mutex_;
    std::condition_variable wanted_;
    // Guarded by mutex_:
    bool sync_wanted_ = false;
    bool stopping_ = false;
    bool final_wanted_ = false;
    bool failed_ = false;
    int final_failure_ = 0;  // the final sync's errno value
    uint64_t sent_from_ = 0; // where the write-outs begin
};

} // namespace quilmar
