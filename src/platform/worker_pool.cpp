#include "platform/worker_pool.hpp"

#include <chrono>
#include <climits>
#include <new>
#include <sched.h>
#include <system_error>

#include "platform/signals_held_back.hpp"

namespace quilmar {
namespace {

// How long a thread without work keeps looking for more before it sleeps:
// first busily, then giving its processor to any other thread that wants
// it. Waking a sleeping thread can cost the waker hundreds of microseconds
// (measured on a virtual machine), so the threads stay awake through the
// gaps of a pass, longer than the caller needs between two batches; a pass
// that ends, or a caller held up by its console, lets them sleep soon.
constexpr auto SPIN_TIME = std::chrono::microseconds(50);
constexpr auto AWAKE_TIME = std::chrono::microseconds(2000);
constexpr int CHECKS_PER_CLOCK_READ = 64;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

// The pool's threads start with every signal blocked. A thread that fails
// to start leaves the pool as it was, so the threads already running stay
// and take their share.
void WorkerPool::start(unsigned threads) {
    if (threads <= 1 || !workers_.empty()) {
        return;
    }
    const SignalsHeldBack held_back;
    try {
        workers_.reserve(threads - 1);
        for (unsigned worker = 1; worker < threads; ++worker) {
            workers_.emplace_back([this, worker] { work_loop(worker); });
        }
    } catch (const std::system_error&) {
        // No thread, or no stack for one, left to have: fewer threads
        // only make the run slower.
    } catch (const std::bad_alloc&) {
        // No memory to hand another thread its work: the same.
    }
}

WorkerPool::~WorkerPool() {
    close();
    {
        const std::lock_guard lock(mutex_);
        stopping_.store(true);
    }
    items_ready_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

// Between rounds no thread holds an item, and none takes one before the
// first is made ready: the count of ready items is cleared before the next
// item is.
void WorkerPool::open(const Task& task) {
    task_ = &task;
    done_items_.store(0);
    ready_items_.store(0);
    next_item_.store(0);
}

// A sleeping thread either sees the new count before it waits or is woken:
// it counts itself as sleeping before it looks at the count. One thread is
// woken here, and each thread that takes an item wakes the next while more
// are waiting, so that the caller never pays for waking them all.
void WorkerPool::ready_up_to(int32_t count) {
    ready_items_.store(count);
    wake_worker_if_sleeping();
}

void WorkerPool::wake_worker_if_sleeping() {
    if (sleeping_workers_.load() > 0) {
        { const std::lock_guard lock(mutex_); }
        items_ready_.notify_one();
    }
}

void WorkerPool::help_until(const std::function<bool()>& done) {
    for (;;) {
        if (done()) {
            return;
        }
        const int32_t item = take_item();
        if (item >= 0) {
            run_item(0, item);
            continue;
        }
        if (spin_until(done)) {
            return;
        }
        std::unique_lock lock(mutex_);
        caller_sleeping_.store(true);
        item_done_.wait(lock, done);
        caller_sleeping_.store(false);
    }
}

void WorkerPool::close() {
    if (task_ == nullptr) {
        return;
    }
    // Every item below the old next one was taken, and no other will be.
    const int32_t taken = next_item_.exchange(INT32_MAX);
    help_until([this, taken] { return done_items_.load() == taken; });
    task_ = nullptr;
}

int32_t WorkerPool::take_item() {
    int32_t item = next_item_.load();
    while (item < ready_items_.load()) {
        if (next_item_.compare_exchange_weak(item, item + 1)) {
            if (item_waiting()) {
                wake_worker_if_sleeping();
            }
            return item;
        }
    }
    return -1;
}

bool WorkerPool::item_waiting() const {
    return next_item_.load() < ready_items_.load();
}

// The caller, asleep in help_until(), either sees this item done before it
// waits or is woken.
void WorkerPool::run_item(unsigned worker, int32_t item) {
    (*task_)(worker, item);
    done_items_.fetch_add(1);
    if (caller_sleeping_.load()) {
        { const std::lock_guard lock(mutex_); }
        item_done_.notify_one();
    }
}

bool WorkerPool::spin_until(const std::function<bool()>& condition) const {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int check = 0; check < CHECKS_PER_CLOCK_READ; ++check) {
            if (condition()) {
                return true;
            }
            relax();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= AWAKE_TIME) {
            return false;
        }
        if (waited >= SPIN_TIME) {
            std::this_thread::yield();
        }
    }
}

void WorkerPool::work_loop(unsigned worker) {
    const auto work_or_stop = [this] { return stopping_.load() || item_waiting(); };
    while (!stopping_.load()) {
        const int32_t item = take_item();
        if (item >= 0) {
            run_item(worker, item);
            continue;
        }
        if (spin_until(work_or_stop)) {
            continue;
        }
        std::unique_lock lock(mutex_);
        sleeping_workers_.fetch_add(1);
        items_ready_.wait(lock, work_or_stop);
        sleeping_workers_.fetch_sub(1);
    }
}

} // namespace quilmar
