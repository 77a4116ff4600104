// Work on a font's glyphs spread over the processors, its results handed
// out in glyph order: what a pass over every glyph of a big font spends
// decoding and writing out glyphs is shared by the threads, and what it
// shows is the same as one thread's, byte for byte.
//
// Items are done a batch at a time. The calling thread reads each item's
// input (reads of a file stay on one thread and in order), the threads make
// the results, then the caller takes them in order; it may stop there.
// While the threads make one batch, the caller takes the batch before and
// reads the batch after, so that its own share of the work is not waited on.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

namespace quilmar::toolkit {

// The processors this process may run on: a run pinned to one core has 1,
// and a run with little address space fewer.
unsigned processors_to_use();

// A few threads kept for a pass, the caller one of them, that share out
// the items of one batch after another.
class ThreadTeam {
  public:
    // Starts up to threads - 1 helpers; those that cannot start are left
    // out, down to the caller alone.
    explicit ThreadTeam(unsigned threads);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    unsigned threads() const { return static_cast<unsigned>(helpers_.size()) + 1; }

    // task(i) for every i below count, in two steps: start() sets the
    // helpers to work and returns at once, so that the caller can do work
    // of its own; wait() joins them in what is left and returns when all is
    // done. The first exception a task throws is thrown again by wait(), and
    // no further task starts after it. `task` lives until wait() returns,
    // and every start() has its wait() before the next start().
    void start(size_t count, const std::function<void(size_t)>& task);
    void wait();

  private:
    void work(bool on_helper);
    void record_fault(); // of the exception being handled
    void helper_loop();

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable round_started_;
    std::condition_variable round_finished_;
    uint64_t round_ = 0;
    bool stopping_ = false;
    size_t helpers_busy_ = 0;
    const std::function<void(size_t)>* task_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_ = 0;
    std::exception_ptr fault_;
    std::vector<size_t> left_to_caller_;
    bool helpers_short_of_memory_ = false;
    bool round_alone_ = false; // the round started is the caller's alone
};

// One batch of an in-order pass: its items' inputs, results and faults.
template <class Input, class Result> struct InOrderBatch {
    // Threads write results side by side, each its own: a vector<bool>
    // would pack them into words that they share.
    static_assert(!std::is_same_v<Result, bool>, "a result of its own type, not bool");

    explicit InOrderBatch(size_t size) : inputs(size), results(size), faults(size) {}

    size_t first = 0; // the index of its first item
    size_t read = 0;  // the items whose input has been read
    std::vector<Input> inputs;
    std::vector<Result> results;
    std::vector<std::exception_ptr> faults;
    std::exception_ptr read_fault; // of item `read`, which ends the pass
};

// read(i) -> Input on the caller, make(i, input) -> Result on the threads,
// take(result) -> bool on the caller in the order of i; false stops. The
// caller reads the next batch and takes the one before while the helpers
// make this one. What read or make throws is thrown in that order too,
// once every result before it is taken, as one thread would meet it: a
// glyph's fault is not reported ahead of the glyphs before it, nor a fault
// of a later glyph ahead of its own.
//
// A make(i, input, result) that takes the result's slot fills it in place:
// the slot held an earlier item's result, whose storage (a text's, say) is
// used again, so a pass of big results does not allocate and free them
// item by item. It must set every part of the result, whatever was there.
template <class Input, class Result, class Read, class Make, class Take>
void in_order_on_threads(size_t count, Read read, Make make, Take take) {
    const unsigned threads = processors_to_use();
    // Enough items that every thread has a good share, few enough that the
    // two batches hold little memory. Each batch ends with the threads
    // waiting for its last item: on a busy machine, where a thread is put
    // off now and then, fewer and larger batches lose less to that wait.
    const size_t batch_size = size_t{32} * threads;
    using Batch = InOrderBatch<Input, Result>;
    Batch batches[2] = {Batch(std::min(batch_size, count)), Batch(std::min(batch_size, count))};
    const auto fill = [&](Batch& batch, size_t first) {
        batch.first = first;
        batch.read = 0;
        batch.read_fault = nullptr;
        for (const size_t n = std::min(batch_size, count - first); batch.read < n; ++batch.read) {
            try {
                batch.inputs[batch.read] = read(first + batch.read);
            } catch (...) {
                batch.read_fault = std::current_exception();
                return;
            }
        }
    };
    const auto made = [&](Batch& batch, size_t i) {
        batch.faults[i] = nullptr;
        try {
            if constexpr (std::is_invocable_v<Make&, size_t, const Input&, Result&>) {
                make(batch.first + i, batch.inputs[i], batch.results[i]);
            } else {
                batch.results[i] = make(batch.first + i, batch.inputs[i]);
            }
        } catch (const std::bad_alloc&) {
            throw; // the team leaves the item to the caller
        } catch (...) {
            batch.faults[i] = std::current_exception();
        }
    };
    const std::function<void(size_t)> tasks[2] = {[&](size_t i) { made(batches[0], i); },
                                                  [&](size_t i) { made(batches[1], i); }};
    // Last, so that its helpers are gone before what they work on.
    ThreadTeam team(threads);
    if (count == 0) {
        return;
    }
    fill(batches[0], 0);
    team.start(batches[0].read, tasks[0]);
    for (int now = 0;; now = 1 - now) {
        Batch& batch = batches[now];
        const size_t next_first = batch.first + batch_size;
        const bool more = !batch.read_fault && next_first < count;
        if (more) {
            fill(batches[1 - now], next_first);
        }
        team.wait();
        if (more) {
            team.start(batches[1 - now].read, tasks[1 - now]);
        }
        for (size_t i = 0; i < batch.read; ++i) {
            if (batch.faults[i]) {
                std::rethrow_exception(batch.faults[i]);
            }
            if (!take(batch.results[i])) {
                return;
            }
        }
        if (batch.read_fault) {
            std::rethrow_exception(batch.read_fault);
        }
        if (!more) {
            return;
        }
    }
}

} // namespace quilmar::toolkit
