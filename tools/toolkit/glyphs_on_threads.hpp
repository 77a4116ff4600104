// Work on a font's glyphs spread over the processors, its results handed
// out in glyph order: what a pass over every glyph of a big font spends
// decoding and writing out glyphs is shared by the threads, and what it
// shows is the same as one thread's, byte for byte.
//
// Items are done a batch at a time. The calling thread reads each item's
// input (reads of a file stay on one thread and in order), the threads make
// the results, then the caller takes them in order; it may stop there.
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

    // task(i) for every i below count; returns when all are done. The
    // first exception a task throws is thrown again here, and no further
    // task starts after it.
    void run(size_t count, const std::function<void(size_t)>& task);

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
};

// read(i) -> Input on the caller, make(i, input) -> Result on the threads,
// take(result) -> bool on the caller in the order of i; false stops. What
// read or make throws is thrown in that order too, once every result
// before it is taken, as one thread would meet it: a glyph's fault is not
// reported ahead of the glyphs before it, nor a fault of a later glyph
// ahead of its own.
template <class Input, class Result, class Read, class Make, class Take>
void in_order_on_threads(size_t count, Read read, Make make, Take take) {
    ThreadTeam team(processors_to_use());
    // Enough items that every thread has a good share, few enough that a
    // batch holds little memory.
    const size_t batch = size_t{32} * team.threads();
    std::vector<Input> inputs(std::min(batch, count));
    std::vector<Result> results(inputs.size());
    std::vector<std::exception_ptr> faults(inputs.size());
    for (size_t first = 0; first < count; first += batch) {
        const size_t n = std::min(batch, count - first);
        size_t read_count = 0;
        std::exception_ptr read_fault;
        for (; read_count < n; ++read_count) {
            try {
                inputs[read_count] = read(first + read_count);
            } catch (...) {
                read_fault = std::current_exception();
                break;
            }
        }
        team.run(read_count, [&](size_t i) {
            faults[i] = nullptr;
            try {
                results[i] = make(first + i, inputs[i]);
            } catch (const std::bad_alloc&) {
                throw; // the team leaves the item to the caller
            } catch (...) {
                faults[i] = std::current_exception();
            }
        });
        for (size_t i = 0; i < read_count; ++i) {
            if (faults[i]) {
                std::rethrow_exception(faults[i]);
            }
            if (!take(results[i])) {
                return;
            }
        }
        if (read_fault) {
            std::rethrow_exception(read_fault);
        }
    }
}

} // namespace quilmar::toolkit
