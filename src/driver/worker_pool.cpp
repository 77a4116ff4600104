/*
 * Shares out the items of one round at a time. start() publishes the task under the mutex and
 * wakes the threads; they, and the caller in finish(), draw item numbers from one atomic counter
 * until it runs out. finish() then waits until the pool's threads have all reported back. A
 * start() needs its finish() before the next start().
 */
#include "driver/worker_pool.hpp"

#include <csignal>
#include <pthread.h>
#include <sched.h>

namespace quilmar {

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

// The pool's threads start with every signal blocked, so that interrupts
// are always handled by the thread that owns the files, and the cleanup
// runs as it does without threads.
WorkerPool::WorkerPool(unsigned threads) {
    if (threads <= 1) {
        return;
    }
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        for (unsigned worker = 1; worker < threads; ++worker) {
            workers_.emplace_back([this, worker] { work_loop(worker); });
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked for only make the run slower.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WorkerPool::~WorkerPool() {
    // An open round is completed first, because a thread that sees stopping_ leaves without
    // counting busy_ down.
    finish();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::start(int32_t item_count, const Task& task) {
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        item_count_ = item_count;
        next_item_.store(0);
        // Threads that wake too late to get an item count as well, so finish() cannot return while
        // one may still touch the task or the counter.
        busy_ = static_cast<unsigned>(workers_.size());
        ++generation_;
    }
    start_.notify_all();
}

void WorkerPool::finish() {
    if (task_ == nullptr) {
        return;
    }
    take_items(0);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
}

void WorkerPool::take_items(unsigned worker) {
    // Each worker overshoots once: 10 items and 3 workers leave the counter at 13.
    for (int32_t item = next_item_.fetch_add(1); item < item_count_;
         item = next_item_.fetch_add(1)) {
        (*task_)(worker, item);
    }
}

void WorkerPool::work_loop(unsigned worker) {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Comparing generations catches a round begun before this thread first waits and
            // ignores wake-ups without a new round.
            start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) {
                return;
            }
            seen = generation_;
        }
        take_items(worker);
        bool last = false;
        {
            const std::lock_guard lock(mutex_);
            last = --busy_ == 0;
        }
        if (last) {
            finished_.notify_one();
        }
    }
}

} // namespace quilmar
