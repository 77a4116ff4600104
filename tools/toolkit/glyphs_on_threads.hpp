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
#include <cstddef>
#include <functional>
#include <vector>

namespace quilmar::toolkit {

// The processors this process may run on: a run pinned to one core has 1.
unsigned processors_to_use();

// task(i) for every i below count, on up to `threads` threads, the caller
// one of them; threads that cannot start are left out. The first exception
// a task throws is thrown again here once every thread has stopped.
void run_on_threads(unsigned threads, size_t count, const std::function<void(size_t)>& task);

// read(i) -> Input on the caller, make(i, input) -> Result on the threads,
// take(result) -> bool on the caller in the order of i; false stops.
template <class Input, class Result, class Read, class Make, class Take>
void in_order_on_threads(size_t count, Read read, Make make, Take take) {
    const unsigned threads = processors_to_use();
    // Enough items that every thread has a good share, few enough that a
    // batch holds little memory.
    const size_t batch = size_t{32} * threads;
    std::vector<Input> inputs(std::min(batch, count));
    std::vector<Result> results(inputs.size());
    for (size_t first = 0; first < count; first += batch) {
        const size_t n = std::min(batch, count - first);
        for (size_t i = 0; i < n; ++i) {
            inputs[i] = read(first + i);
        }
        run_on_threads(threads, n, [&](size_t i) { results[i] = make(first + i, inputs[i]); });
        for (size_t i = 0; i < n; ++i) {
            if (!take(results[i])) {
                return;
            }
        }
    }
}

} // namespace quilmar::toolkit
