// Allocates the room of a file's bytes still to come on a thread of its
// own, so that the writes that follow find their pages in place and do not
// stop to have them made. It is only a help: a room that cannot be had (a
// file system without it, a full disk, a file size limit, no thread to run
// it on) leaves the writes to make their own, and nothing else changes.
// The room set up here makes the file that long until it is cut back to
// what was written.
#pragma once

#include <cstdint>
#include <thread>

namespace quilmar {

class RoomAhead {
  public:
    RoomAhead() = default;
    ~RoomAhead(); // waits for the allocation under way
    RoomAhead(const RoomAhead&) = delete;
    RoomAhead& operator=(const RoomAhead&) = delete;

    // Starts allocating bytes [from, to) of the file open as fd, which must
    // stay open until wait() returns; the part beyond the process's file
    // size limit is left out.
    void start(int fd, uint64_t from, uint64_t to);
    // Returns once the allocation is over; true the first time after one
    // was started, so the file may be longer than what was written.
    bool wait();

  private:
    std::thread allocator_;
};

} // namespace quilmar
