#include "platform/room_ahead.hpp"

#include <algorithm>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <system_error>

#include "platform/signals_held_back.hpp"

namespace quilmar {
namespace {

// A file may not grow beyond the limit; asking for room there would only
// fail, and be signalled.
uint64_t within_size_limit(uint64_t to) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 0;
    }
    return limit.rlim_cur == RLIM_INFINITY ? to : std::min<uint64_t>(to, limit.rlim_cur);
}

} // namespace

RoomAhead::~RoomAhead() {
    wait();
}

// Blocked signals, as the glyph workers have. A failed allocation leaves
// whatever part of the room it made, which the writes then use.
void RoomAhead::start(int fd, uint64_t from, uint64_t to) {
    to = within_size_limit(to);
    if (to <= from || allocator_.joinable()) {
        return;
    }
    const SignalsHeldBack held_back;
    try {
        allocator_ = std::thread([fd, from, to] {
            fallocate(fd, 0, static_cast<off_t>(from), static_cast<off_t>(to - from));
        });
    } catch (const std::system_error&) {
        return; // no thread, or no stack for one, left to have
    } catch (const std::bad_alloc&) {
        return; // no memory to hand the thread its work
    }
}

bool RoomAhead::wait() {
    if (!allocator_.joinable()) {
        return false;
    }
    allocator_.join();
    return true;
}

} // namespace quilmar
