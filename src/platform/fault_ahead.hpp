// The first touch of a fresh page costs the thread that makes it the
// clearing of the page, and on a virtual machine often the host's backing
// of it too: for a huge page that is milliseconds. Threads that fill a
// mapped block from its start have its pages faulted in here instead, a
// little ahead of the place they have reached, by a thread of its own, so
// that none of them waits on a fresh page on its way. Faulting a page in
// leaves what it holds alone, so the thread may run into pages the users
// are writing: it only ever spares them work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quilmar {

class FaultAhead {
  public:
    FaultAhead() = default;
    ~FaultAhead() { stop(); }
    FaultAhead(const FaultAhead&) = delete;
    FaultAhead& operator=(const FaultAhead&) = delete;

    // Faults in the `bytes` bytes from `begin` (a mapping of whole pages of
    // `step` bytes), a step at a time, while fewer than `ahead` bytes lie
    // faulted in beyond the place reached; until told otherwise, that is
    // the block's start. False when no thread can start: the block then
    // counts as faulted in, and the users take every first touch
    // themselves.
    bool start(uint8_t* begin, size_t bytes, size_t step, size_t ahead);

    // The users of the block have reached `bytes` bytes into it. Any
    // thread may say so, in any order; the furthest place counts.
    void reached(size_t bytes);

    // Ends the thread once a step under way is done; the block may then go.
    void stop();
    // Begins no further step, without waiting for the one under way: a
    // huge page that the host is slow to back takes milliseconds, which the
    // caller need not wait for while the block stays. The block may go only
    // after stop().
    void stop_soon();

    // How far from the start the pages are faulted in; it only grows. The
    // whole block, once the system will fault in no more of it.
    size_t faulted() const { return faulted_.load(std::memory_order_acquire); }

  private:
    void fault_loop();

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    uint8_t* begin_ = nullptr;
    size_t bytes_ = 0;
    size_t step_ = 0;
    size_t ahead_ = 0;
    size_t reached_ = 0;
    bool stopping_ = false;
    // Set by the thread alone, read by any.
    std::atomic<size_t> faulted_ = 0;
};

} // namespace quilmar
