// Which of a pool's threads should take work, from the processor time each
// one gets. When the host or other programs hold most processors, a thread
// that is awake may run a small part of the time, and a run that waits on
// it waits a whole time slice for its turn. Such a thread is better asleep:
// the others take the work, and once it is woken again the kernel puts it
// where a processor is free. So a thread that ran less than an eighth of
// the time it was awake in a window of the run takes no more work (one
// thread at least always does); one that shares a processor with a few
// others still takes its part. Once no thread that takes work is held
// back, the threads put to sleep are allowed back, as many again as take
// work, a window after; a return that found threads held back again is
// tried next only after twice as many windows as the last one.
#pragma once

#include <cstdint>

namespace quilmar {

// What one thread did in a window: the processor time it got, the time it
// was awake (not asleep waiting for work), and whether it may take work.
struct ThreadWindow {
    int64_t cpu_ns = 0;
    int64_t awake_ns = 0;
    bool allowed = true;
};

class ThreadShare {
  public:
    // Sets which of the `count` threads may take work after a window of
    // wall_ns; at least one always may.
    void after(int64_t wall_ns, ThreadWindow* threads, unsigned count);

  private:
    // Windows before the threads put to sleep are allowed back, and after a
    // return that failed.
    unsigned wait_ = 0;
    unsigned backoff_ = 1;
    bool returning_ = false;
};

} // namespace quilmar
