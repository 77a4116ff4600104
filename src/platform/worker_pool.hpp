// A few threads that share out numbered items, for the glyphs of a pass.
// Items are handed out as they are made ready, 0, 1, 2, ... in order, by
// the caller or by a task, and the threads take them one at a time as they
// come, so that no thread waits for its neighbours between one lot of
// items and the next. The calling thread works too, whenever it would
// otherwise wait, and is woken for items like the pool's threads, so a
// pool of one thread is the caller alone and starts no thread at all. A thread
// that finds no item left to take may take over one that another thread
// holds (a thread the host has stopped must not stop the round); a thread
// with nothing to do and nothing to take over sleeps until it is given
// work: none spins. A thread that runs only a small part of the time it is
// awake (the host or other programs hold its processor) is put to sleep
// once its item is done, and the others take the work, until it is
// allowed back (thread_share.hpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>
#include <time.h>
#include <vector>

#include "platform/thread_share.hpp"

namespace quilmar {

// The processors this process may run on, as nproc counts them: a run
// pinned to one core gets 1.
unsigned usable_processors();

class WorkerPool {
  public:
    // task(worker, item): worker is 0 for the caller, 1 to threads - 1 for
    // the pool's own threads. Tasks must not throw.
    using Task = std::function<void(unsigned worker, int32_t item)>;
    // take_over(worker): runs on a thread that finds no item to take; it
    // may do the work of an item that another thread holds, and says
    // whether it did. Must not throw.
    using TakeOver = std::function<bool(unsigned worker)>;

    // The caller alone, until start().
    WorkerPool() = default;
    explicit WorkerPool(unsigned threads) { start(threads); }
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts up to threads - 1 threads of the pool's own, once. Those that
    // cannot start, for want of memory or of threads, are left out: the run
    // goes on with the threads that did, down to the caller alone.
    void start(unsigned threads);

    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Begins a round of task, with no item ready yet. The task and
    // take_over, where given, must live until close() returns.
    void open(const Task& task, const TakeOver& take_over = {});
    // Items below count are ready to be taken; count only grows in a round.
    // Any thread may call it, one at a time.
    void ready_up_to(int32_t count);
    // The caller takes items too until done() holds. done() must turn true
    // through the tasks of items already made ready; it is also called on
    // the pool's threads, after their items, to tell when to wake the
    // caller, so it reads what the tasks publish through atomics (in their
    // default, sequentially consistent order).
    void help_until(const std::function<bool()>& done);
    // Hands out no further item and returns once no thread works on one
    // or takes one over.
    void close();

    // Whether thread `worker` takes items and takes them over; one that
    // may not sleeps once its item is done, until it may again. One thread
    // at least may. Any thread may call it, one at a time.
    void allow(unsigned worker, bool allowed);
    bool allowed(unsigned worker) const;
    // Once a window of the round is over, looks how much of its awake time
    // each thread ran in it, and lets the threads that wait for a processor
    // sleep, or those asleep come back (thread_share.hpp). Between windows
    // it reads the clock once. One thread at a time calls it, in a round.
    void look_at_share();

  private:
    // The next ready item, taken for this thread; -1 when none is.
    // While more wait, up to `wakes` sleeping threads are woken for them.
    int32_t take_item(unsigned wakes);
    bool item_waiting() const;
    void wake_workers_if_sleeping(unsigned threads);
    void run_item(unsigned worker, int32_t item);
    // Whether the thread did another's item.
    bool take_over(unsigned worker);
    void wake_caller_if_done();
    void wait_for_done_lookers();
    void work_loop(unsigned worker);
    // help_until(), for a pool with threads or without.
    template <bool Alone> void help(const std::function<bool()>& done);
    // A pool thread that may not take items sleeps until it may; it hands
    // on the wake-up it may have been given for items waiting.
    void sleep_while_not_allowed(unsigned worker);
    // sleep_while, with the time asleep counted to the thread.
    void sleep_counted(unsigned worker, const std::atomic<uint32_t>& word, uint32_t seen);

    // For each thread, on a cache line of its own: whether it may take
    // items; its time asleep so far, and when its sleep began while it
    // sleeps (0 while it is awake); the clock of its processor time; and,
    // for the one that looks at the share, both times where the window
    // began.
    struct alignas(64) ThreadTime {
        std::atomic<bool> allowed = true;
        std::atomic<int64_t> asleep_ns = 0;
        std::atomic<int64_t> since_ns = 0;
        clockid_t cpu_clock = CLOCK_THREAD_CPUTIME_ID;
        int64_t window_cpu_ns = 0;
        int64_t window_asleep_ns = 0;
    };
    // Each thread's times now, as a window's start or end.
    void sample_times(int64_t now_ns, ThreadWindow* windows);

    // A thread of the pool's own, on a stack that the pool maps for it:
    // a thread on a stack of the library's making hands its pages back to
    // the kernel as it ends, a call that makes every processor the run is
    // on drop its address translations, and at the end of a run with many
    // threads those calls took a good part of the whole run's time.
    struct Worker {
        pthread_t thread{};
        void* stack = nullptr; // with a guard page below it
        WorkerPool* pool = nullptr;
        unsigned number = 0;
    };
    // False when the thread cannot start; it then holds nothing.
    static bool start_worker(Worker& worker);
    static void* run_worker(void* worker);
    static void end_worker(Worker& worker);

    std::vector<Worker> workers_;
    const Task* task_ = nullptr; // of the open round, nullptr when none is
    std::atomic<const TakeOver*> take_over_ = nullptr;
    // Threads inside take_over: close() waits for them too.
    std::atomic<unsigned> taking_over_ = 0;

    std::atomic<int32_t> next_item_ = 0;
    std::atomic<int32_t> ready_items_ = 0;
    std::atomic<int32_t> done_items_ = 0;
    // The threads sleep on work_signal_, the caller on done_signal_; each
    // changes whenever what its sleepers wait for may have come. Who sleeps
    // is counted, so that a wake-up is only sent where it is needed.
    std::atomic<uint32_t> work_signal_ = 0;
    std::atomic<uint32_t> done_signal_ = 0;
    std::atomic<unsigned> sleeping_workers_ = 0;
    std::atomic<bool> caller_sleeping_ = false;
    // A thread has woken the sleeping caller for items waiting.
    std::atomic<bool> caller_woken_for_items_ = false;
    // What the sleeping caller waits for, and how many threads are looking
    // at it: the caller returns only once none is.
    std::atomic<const std::function<bool()>*> caller_done_ = nullptr;
    std::atomic<uint32_t> done_lookers_ = 0;
    std::atomic<bool> caller_waits_for_lookers_ = false;
    std::atomic<bool> stopping_ = false;

    // Threads that may not take items sleep on allowed_signal_, which
    // changes whenever one may again.
    std::atomic<uint32_t> allowed_signal_ = 0;
    // One for each thread, the caller's first; none without pool threads.
    std::unique_ptr<ThreadTime[]> thread_times_;
    std::unique_ptr<ThreadWindow[]> windows_;
    ThreadShare share_;
    int64_t window_start_ns_ = 0;
};

} // namespace quilmar
