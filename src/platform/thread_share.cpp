#include "platform/thread_share.hpp"

#include <algorithm>

namespace quilmar {
namespace {

// Awake for a quarter of the window at least, and running less than an
// eighth of that: the thread is all but stopped. One that shares its
// processor with a few others runs more than that, and adds its share.
bool held_back(int64_t wall_ns, const ThreadWindow& thread) {
    return thread.allowed && thread.awake_ns * 4 >= wall_ns && thread.cpu_ns * 8 < thread.awake_ns;
}

// Windows to wait at most before the threads put to sleep are tried again.
constexpr unsigned LONGEST_WAIT = 64;

} // namespace

void ThreadShare::after(int64_t wall_ns, ThreadWindow* threads, unsigned count) {
    if (wall_ns <= 0 || count == 0) {
        return;
    }
    unsigned allowed = 0;
    unsigned kept = 0; // held back, the one that ran most
    bool any_held_back = false;
    for (unsigned i = 0; i < count; ++i) {
        if (held_back(wall_ns, threads[i])) {
            if (!any_held_back || threads[i].cpu_ns > threads[kept].cpu_ns) {
                kept = i;
            }
            any_held_back = true;
            threads[i].allowed = false;
        } else if (threads[i].allowed) {
            ++allowed;
        }
    }
    if (any_held_back) {
        if (allowed == 0) {
            threads[kept].allowed = true;
        }
        if (returning_) {
            backoff_ = std::min(backoff_ * 2, LONGEST_WAIT);
        }
        returning_ = false;
        wait_ = backoff_;
        return;
    }
    if (returning_) {
        backoff_ = 1;
        returning_ = false;
    }
    if (allowed == count) {
        return;
    }
    if (wait_ > 0) {
        --wait_;
        return;
    }
    for (unsigned i = 0, back = allowed; i < count && back > 0; ++i) {
        if (!threads[i].allowed) {
            threads[i].allowed = true;
            --back;
        }
    }
    returning_ = true;
}

} // namespace quilmar
