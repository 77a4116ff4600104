#include "toolkit/glyphs_on_threads.hpp"

#include <sched.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace quilmar::toolkit {

unsigned processors_to_use() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

void run_on_threads(unsigned threads, size_t count, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next = 0;
    std::mutex fault_mutex;
    std::exception_ptr fault;
    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(fault_mutex);
                if (!fault) {
                    fault = std::current_exception();
                }
                next = count; // nothing more is started
            }
        }
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min<size_t>(threads, count);
    try {
        for (size_t t = 1; t < wanted; ++t) {
            helpers.emplace_back(work);
        }
    } catch (const std::system_error&) {
        // Fewer threads do the same work.
    } catch (const std::bad_alloc&) {
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (fault) {
        std::rethrow_exception(fault);
    }
}

} // namespace quilmar::toolkit
