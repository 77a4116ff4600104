// A few threads that share out numbered tasks, for the glyphs of a batch.
// The calling thread works too, so a pool of one thread is the caller
// alone and starts no thread at all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quilmar {

// The processors this process may run on, as nproc counts them: a run
// pinned to one core gets 1.
unsigned usable_processors();

class WorkerPool {
  public:
    // task(worker, item): worker is 0 for the caller, 1 to threads - 1 for
    // the pool's own threads. Tasks must not throw.
    using Task = std::function<void(unsigned worker, int32_t item)>;

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Hands out items 0 to item_count - 1 of task to the pool's threads
    // and returns at once; the caller may do other work meanwhile. The task
    // must live until finish() returns.
    void start(int32_t item_count, const Task& task);
    // Takes part in the round begun by start() and returns once all its
    // items are done; at once when no round is open.
    void finish();

  private:
    void work_loop(unsigned worker);
    void take_items(unsigned worker);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable finished_;
    const Task* task_ = nullptr; // of the open round, nullptr when none is

    int32_t item_count_ = 0;
    std::atomic<int32_t> next_item_ = 0;
    // Guarded by mutex_:
    unsigned generation_ = 0; // counts the rounds of run()
    unsigned busy_ = 0;       // pool threads still working in this round
    bool stopping_ = false;
};

} // namespace quilmar
