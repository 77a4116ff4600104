#include "platform/fault_ahead.hpp"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <system_error>

#include "platform/signals_held_back.hpp"

namespace quilmar {

// The thread starts with every signal blocked: interrupts stay with the
// thread that owns the files.
bool FaultAhead::start(uint8_t* begin, size_t bytes, size_t step, size_t ahead) {
    stop();
    begin_ = begin;
    bytes_ = bytes;
    step_ = step;
    ahead_ = ahead;
    reached_ = 0;
    stopping_ = false;
    faulted_.store(0);
    const SignalsHeldBack held_back;
    try {
        thread_ = std::thread([this] { fault_loop(); });
    } catch (const std::system_error&) {
        faulted_.store(bytes);
        return false;
    } catch (const std::bad_alloc&) {
        faulted_.store(bytes);
        return false;
    }
    return true;
}

void FaultAhead::reached(size_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        if (bytes <= reached_) {
            return;
        }
        reached_ = bytes;
    }
    changed_.notify_one();
}

void FaultAhead::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stop_soon();
    thread_.join();
}

void FaultAhead::stop_soon() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
}

// A system that cannot fault pages in on request, or has no memory for
// them, leaves every first touch to the users: the whole block counts as
// faulted in, and the thread ends.
void FaultAhead::fault_loop() {
    std::unique_lock lock(mutex_);
    size_t faulted = 0;
    while (true) {
        changed_.wait(
            lock, [&] { return stopping_ || (faulted < bytes_ && faulted < reached_ + ahead_); });
        if (stopping_) {
            return;
        }
        uint8_t* const at = begin_ + faulted;
        const size_t length = std::min(step_, bytes_ - faulted);
        lock.unlock();
        const bool done = madvise(at, length, MADV_POPULATE_WRITE) == 0;
        lock.lock();
        faulted = done ? faulted + length : bytes_;
        faulted_.store(faulted, std::memory_order_release);
        if (!done) {
            return;
        }
    }
}

} // namespace quilmar
