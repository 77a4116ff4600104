#include "platform/stack_depth.hpp"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quilmar {
namespace {

// Beyond the depth, for the kernel's rounding and the frames of the touch.
constexpr size_t STACK_SLACK = 64 * 1024;

// The address space the process has mapped, read without allocating; 0
// when it cannot be read.
size_t mapped_bytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[128] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return 0;
    }
    const auto pages = std::strtoull(text, nullptr, 10); // the first field: the whole size
    return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

bool room_for(size_t depth, rlim_t address_space) {
    const size_t mapped = mapped_bytes();
    return mapped == 0 || mapped + depth + STACK_SLACK <= address_space;
}

size_t depth_allowed() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return STACK_DEPTH;
    }
    return std::min<size_t>(STACK_DEPTH, limit.rlim_cur / 2);
}

// From the top down, a page at a time, as the stack grows; in frames of
// their own, so that a frame is never larger than the depth asked for.
[[gnu::noinline]] void touch_stack(size_t depth) {
    constexpr size_t FRAME = 16 * 1024;
    volatile char frame[FRAME];
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t below = page; below <= FRAME; below += page) {
        frame[FRAME - below] = 0;
    }
    if (depth > FRAME) {
        touch_stack(depth - FRAME);
    }
    // Read after the deeper frames return: the call above is no tail call.
    frame[0] = frame[FRAME - 1];
}

} // namespace

// Without a limit on the address space the stack grows as far as
// RLIMIT_STACK lets it, so there is nothing to reserve: a small font's run
// does not wait on touching pages it will never use.
bool reserve_stack_depth() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    const size_t depth = depth_allowed();
    if (!room_for(depth, limit.rlim_cur)) {
        return false;
    }
    touch_stack(depth);
    return true;
}

} // namespace quilmar
