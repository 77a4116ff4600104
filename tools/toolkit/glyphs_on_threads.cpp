#include "toolkit/glyphs_on_threads.hpp"

#include <sched.h>
#include <sys/resource.h>

#include <system_error>

namespace quilmar::toolkit {

unsigned processors_to_use() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    unsigned threads = count > 0 ? static_cast<unsigned>(count) : 1;
    // Each thread reserves address space of its own (a stack, a heap arena
    // of up to 64 MiB), so a run whose address space is limited keeps one
    // thread for every 256 MiB of it.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        constexpr rlim_t SPACE_PER_THREAD = rlim_t{256} << 20;
        threads = static_cast<unsigned>(
            std::clamp<rlim_t>(limit.rlim_cur / SPACE_PER_THREAD, 1, threads));
    }
    return threads;
}

ThreadTeam::ThreadTeam(unsigned threads) {
    try {
        for (unsigned t = 1; t < threads; ++t) {
            helpers_.emplace_back([this] { helper_loop(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads do the same work.
    } catch (const std::bad_alloc&) {
    }
}

ThreadTeam::~ThreadTeam() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // A round still under way starts no further task.
        next_ = count_;
    }
    round_started_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

void ThreadTeam::start(size_t count, const std::function<void(size_t)>& task) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        // Helpers that ran short of memory sit the rounds out from then on.
        round_alone_ = helpers_short_of_memory_;
        if (round_alone_) {
            return;
        }
        helpers_busy_ = helpers_.size();
        ++round_;
    }
    round_started_.notify_all();
}

void ThreadTeam::wait() {
    const std::function<void(size_t)>& task = *task_;
    if (round_alone_) {
        for (size_t i = 0; i < count_; ++i) {
            task(i);
        }
        task_ = nullptr;
        return;
    }
    work(false);
    std::unique_lock<std::mutex> lock(mutex_);
    round_finished_.wait(lock, [this] { return helpers_busy_ == 0; });
    task_ = nullptr;
    if (fault_) {
        std::exception_ptr fault = fault_;
        fault_ = nullptr;
        std::rethrow_exception(fault);
    }
    // What a helper had no memory for, the caller does, from now on alone.
    const std::vector<size_t> left = std::move(left_to_caller_);
    left_to_caller_.clear();
    lock.unlock();
    for (size_t i : left) {
        task(i);
    }
}

void ThreadTeam::work(bool on_helper) {
    for (size_t i = next_++; i < count_; i = next_++) {
        try {
            (*task_)(i);
        } catch (const std::bad_alloc&) {
            if (!on_helper) {
                record_fault();
                continue;
            }
            // A helper's own memory (its arena, its stack) can run short
            // where the caller's does not: the item is left to the caller.
            const std::lock_guard<std::mutex> lock(mutex_);
            left_to_caller_.push_back(i);
            helpers_short_of_memory_ = true;
        } catch (...) {
            record_fault();
        }
    }
}

void ThreadTeam::record_fault() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!fault_) {
            fault_ = std::current_exception();
        }
    }
    next_ = count_;
}

// Each helper takes part in every round once, from its start to its end.
void ThreadTeam::helper_loop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        round_started_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) {
            return;
        }
        seen = round_;
        lock.unlock();
        work(true);
        lock.lock();
        if (--helpers_busy_ == 0) {
            round_finished_.notify_one();
        }
    }
}

} // namespace quilmar::toolkit
