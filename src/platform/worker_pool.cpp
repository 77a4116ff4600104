#include "platform/worker_pool.hpp"

#include <algorithm>
#include <climits>
#include <csignal>
#include <ctime>
#include <linux/futex.h>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/signals_held_back.hpp"

namespace quilmar {
namespace {

// A thread sleeps in the kernel while *word still holds seen, and wakes
// when woken through the word (or for no reason at all: every sleeper looks
// again at what it waits for). The wait is private to the process.
void sleep_while(const std::atomic<uint32_t>& word, uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
}

void wake(std::atomic<uint32_t>& word, int64_t threads) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE,
            static_cast<int>(std::min<int64_t>(threads, INT_MAX)), nullptr, nullptr, 0);
}

// Sleepers that a pool thread wakes when it takes an item and more wait.
constexpr unsigned WAKES_BY_A_THREAD = 2;

// A pool thread goes no deeper than the conversion's main thread (about
// 140 KiB); its stack takes memory only where it is touched.
constexpr size_t WORKER_STACK_SIZE = 2 * 1024 * 1024;

// Each thread's share of the processors is looked at once this long has
// gone by: longer than the time slice a thread waits for while a few others
// share its processor, so that only a thread all but stopped is held back,
// and short beside a run that many stopped threads would hold up.
constexpr int64_t SHARE_WINDOW_NS = 4 * 1000 * 1000;

int64_t clock_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 * 1000 * 1000 + now.tv_nsec;
}

size_t page_size() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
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
// to start, for want of memory, of a stack or of threads, leaves the pool
// as it was, so the threads already running stay and take their share:
// fewer threads only make the run slower.
void WorkerPool::start(unsigned threads) {
    if (threads <= 1 || !workers_.empty()) {
        return;
    }
    const SignalsHeldBack held_back;
    thread_times_.reset(new (std::nothrow) ThreadTime[threads]);
    windows_.reset(new (std::nothrow) ThreadWindow[threads]);
    try {
        // Reserved first, so that no worker moves once its thread runs.
        workers_.reserve(threads - 1);
    } catch (const std::bad_alloc&) {
        thread_times_.reset();
        return;
    }
    if (!thread_times_ || !windows_) {
        thread_times_.reset();
        return;
    }
    for (unsigned number = 1; number < threads; ++number) {
        Worker worker{{}, nullptr, this, number};
        workers_.push_back(worker);
        if (!start_worker(workers_.back())) {
            workers_.pop_back();
            break;
        }
    }
    for (const Worker& worker : workers_) {
        pthread_getcpuclockid(worker.thread, &thread_times_[worker.number].cpu_clock);
    }
    if (workers_.empty()) {
        thread_times_.reset();
    }
}

bool WorkerPool::start_worker(Worker& worker) {
    const size_t guard = page_size();
    void* const mapped = mmap(nullptr, guard + WORKER_STACK_SIZE, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    pthread_attr_t attributes;
    bool started = false;
    if (mprotect(mapped, guard, PROT_NONE) == 0 && pthread_attr_init(&attributes) == 0) {
        started =
            pthread_attr_setstack(&attributes, static_cast<uint8_t*>(mapped) + guard,
                                  WORKER_STACK_SIZE) == 0 &&
            pthread_create(&worker.thread, &attributes, &WorkerPool::run_worker, &worker) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        munmap(mapped, guard + WORKER_STACK_SIZE);
        return false;
    }
    worker.stack = mapped;
    return true;
}

// A pool thread may write to the console, the progress of the batches it
// takes: a console gone away (SIGPIPE, raised by the write on the thread
// that writes) then ends the run as it does on the calling thread. Every
// other signal stays with the calling thread.
void* WorkerPool::run_worker(void* worker) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    const Worker& self = *static_cast<const Worker*>(worker);
    self.pool->work_loop(self.number);
    return nullptr;
}

void WorkerPool::end_worker(Worker& worker) {
    pthread_join(worker.thread, nullptr);
    munmap(worker.stack, page_size() + WORKER_STACK_SIZE);
}

WorkerPool::~WorkerPool() {
    close();
    stopping_.store(true);
    work_signal_.fetch_add(1);
    wake(work_signal_, INT_MAX);
    allowed_signal_.fetch_add(1);
    wake(allowed_signal_, INT_MAX);
    for (Worker& worker : workers_) {
        end_worker(worker);
    }
}

// Between rounds no thread holds an item, and none takes one before the
// first is made ready: the count of ready items is cleared before the next
// item is.
void WorkerPool::open(const Task& task, const TakeOver& take_over) {
    task_ = &task;
    take_over_.store(take_over ? &take_over : nullptr);
    done_items_.store(0);
    ready_items_.store(0);
    next_item_.store(0);
    if (thread_times_) {
        pthread_getcpuclockid(pthread_self(), &thread_times_[0].cpu_clock);
        window_start_ns_ = clock_ns(CLOCK_MONOTONIC);
        sample_times(window_start_ns_, windows_.get());
    }
}

// A sleeping thread either sees the new count before it sleeps or is
// woken: it counts itself as sleeping before it reads the signal and then
// looks at the count. Waking a thread costs the waker a system call that
// may take longer than an item, so the thread that makes items ready wakes
// one thread only; each pool thread that takes an item wakes two more
// while items are waiting, so that the sleepers are up after a few
// wake-ups' delay, not one per thread.
void WorkerPool::ready_up_to(int32_t count) {
    const int32_t before = ready_items_.exchange(count);
    work_signal_.fetch_add(1);
    if (count > before) {
        wake_workers_if_sleeping(1);
    }
}

// The caller asleep in help_until() is one of the threads to wake, the
// first, once in each of its sleeps: woken, it takes items as a pool
// thread does. It stays counted as sleeping until it is up, so that it is
// still woken when what it waits for holds.
void WorkerPool::wake_workers_if_sleeping(unsigned threads) {
    if (caller_sleeping_.load() && allowed(0) && !caller_woken_for_items_.exchange(true)) {
        done_signal_.fetch_add(1);
        wake(done_signal_, 1);
        if (--threads == 0) {
            return;
        }
    }
    const unsigned sleeping = sleeping_workers_.load();
    if (sleeping > 0) {
        wake(work_signal_, std::min(sleeping, threads));
    }
}

// The caller sleeps only once it has said what it waits for and has seen
// it not yet hold and no item waiting, or itself not allowed to take items;
// the thread whose item makes it hold then wakes it, and so does one that
// makes items ready or finds them waiting while it sleeps and may take
// them, and one that allows it again. A caller not allowed that was woken
// for items hands the wake-up on.
void WorkerPool::help_until(const std::function<bool()>& done) {
    if (thread_times_) {
        help<false>(done);
    } else {
        help<true>(done);
    }
}

// Alone, the caller is never held back, and looks at no allowance.
template <bool Alone> void WorkerPool::help(const std::function<bool()>& done) {
    const unsigned wakes = Alone ? 0 : WAKES_BY_A_THREAD;
    for (;;) {
        if (done()) {
            return;
        }
        if (Alone || allowed(0)) {
            const int32_t item = take_item(wakes);
            if (item >= 0) {
                run_item(0, item);
                continue;
            }
            if (take_over(0)) {
                continue;
            }
        }
        caller_done_.store(&done);
        caller_woken_for_items_.store(false);
        caller_sleeping_.store(true);
        const uint32_t seen = done_signal_.load();
        if (!done() && (!allowed(0) || !item_waiting())) {
            sleep_counted(0, done_signal_, seen);
        }
        caller_sleeping_.store(false);
        caller_done_.store(nullptr);
        // done may go with this call: no thread may still be looking at it.
        wait_for_done_lookers();
        if (!allowed(0) && item_waiting()) {
            wake_workers_if_sleeping(1);
        }
    }
}

void WorkerPool::close() {
    if (task_ == nullptr) {
        return;
    }
    // Every item below the old next one was taken, and no other will be.
    const int32_t taken = next_item_.exchange(INT32_MAX);
    help_until([this, taken] { return done_items_.load() == taken && taking_over_.load() == 0; });
    task_ = nullptr;
    take_over_.store(nullptr);
}

int32_t WorkerPool::take_item(unsigned wakes) {
    int32_t item = next_item_.load();
    while (item < ready_items_.load()) {
        if (next_item_.compare_exchange_weak(item, item + 1)) {
            if (wakes > 0 && item_waiting()) {
                wake_workers_if_sleeping(wakes);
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
// sleeps or is woken.
void WorkerPool::run_item(unsigned worker, int32_t item) {
    (*task_)(worker, item);
    done_items_.fetch_add(1);
    if (caller_sleeping_.load()) {
        wake_caller_if_done();
    }
}

// A thread counts itself as taking over before it looks whether the round
// is still open, and close() closes the round before it waits for the
// count: so either the thread sees the round closed, or close() waits for
// it. The round's take_over is read only once the round is seen open.
bool WorkerPool::take_over(unsigned worker) {
    taking_over_.fetch_add(1);
    bool took = false;
    if (next_item_.load() != INT32_MAX) {
        const TakeOver* const take = take_over_.load();
        took = take != nullptr && (*take)(worker);
    }
    taking_over_.fetch_sub(1);
    if (caller_sleeping_.load()) {
        wake_caller_if_done();
    }
    return took;
}

// The caller sleeps while any thread still looks at its done, so that a
// looker the host stops keeps no processor busy; the last looker to leave
// wakes it. A looker that leaves between the caller's count and its sleep
// changes the count, and the sleep then does not begin.
void WorkerPool::wait_for_done_lookers() {
    for (uint32_t lookers = done_lookers_.load(); lookers > 0; lookers = done_lookers_.load()) {
        caller_waits_for_lookers_.store(true);
        sleep_while(done_lookers_, lookers);
    }
    caller_waits_for_lookers_.store(false);
}

void WorkerPool::wake_caller_if_done() {
    done_lookers_.fetch_add(1);
    const std::function<bool()>* done = caller_done_.load();
    const bool holds = done != nullptr && (*done)();
    if (done_lookers_.fetch_sub(1) == 1 && caller_waits_for_lookers_.load()) {
        wake(done_lookers_, 1);
    }
    if (holds) {
        done_signal_.fetch_add(1);
        wake(done_signal_, 1);
    }
}

void WorkerPool::work_loop(unsigned worker) {
    while (!stopping_.load()) {
        if (!allowed(worker)) {
            sleep_while_not_allowed(worker);
            continue;
        }
        const int32_t item = take_item(WAKES_BY_A_THREAD);
        if (item >= 0) {
            run_item(worker, item);
            continue;
        }
        if (take_over(worker)) {
            continue;
        }
        sleeping_workers_.fetch_add(1);
        const uint32_t seen = work_signal_.load();
        if (!stopping_.load() && !item_waiting()) {
            sleep_counted(worker, work_signal_, seen);
        }
        sleeping_workers_.fetch_sub(1);
    }
}

// A thread either sees itself allowed before it sleeps or is woken: it is
// allowed before the signal changes.
void WorkerPool::sleep_while_not_allowed(unsigned worker) {
    if (item_waiting()) {
        wake_workers_if_sleeping(1);
    }
    const uint32_t seen = allowed_signal_.load();
    if (!stopping_.load() && !allowed(worker)) {
        sleep_counted(worker, allowed_signal_, seen);
    }
}

bool WorkerPool::allowed(unsigned worker) const {
    return !thread_times_ || thread_times_[worker].allowed.load();
}

// One thread at least stays allowed: the last one is not held back.
void WorkerPool::allow(unsigned worker, bool allowed) {
    if (!thread_times_ || worker >= threads()) {
        return;
    }
    if (!allowed) {
        unsigned others = 0;
        for (unsigned other = 0; other < threads(); ++other) {
            others += other != worker && this->allowed(other) ? 1 : 0;
        }
        if (others == 0) {
            return;
        }
    }
    if (thread_times_[worker].allowed.exchange(allowed) || !allowed) {
        return;
    }
    if (worker == 0) {
        done_signal_.fetch_add(1);
        wake(done_signal_, 1);
    } else {
        allowed_signal_.fetch_add(1);
        wake(allowed_signal_, INT_MAX);
    }
}

void WorkerPool::sleep_counted(unsigned worker, const std::atomic<uint32_t>& word, uint32_t seen) {
    if (!thread_times_) {
        sleep_while(word, seen);
        return;
    }
    ThreadTime& time = thread_times_[worker];
    const int64_t start = clock_ns(CLOCK_MONOTONIC);
    time.since_ns.store(start);
    sleep_while(word, seen);
    time.asleep_ns.fetch_add(clock_ns(CLOCK_MONOTONIC) - start);
    time.since_ns.store(0);
}

// A sleep that ends while it is read may count twice, never not at all:
// its time goes into the total before its start is cleared. So a window
// may count a thread awake for less time than it was, never for more, and
// a thread is never held back for a sleep.
void WorkerPool::sample_times(int64_t now_ns, ThreadWindow* windows) {
    for (unsigned worker = 0; worker < threads(); ++worker) {
        ThreadTime& time = thread_times_[worker];
        const int64_t since = time.since_ns.load();
        // A sleep that began after now_ns, while this thread was held up
        // in the loop, counts in the next window, from its start.
        const int64_t asleep =
            time.asleep_ns.load() + (since != 0 ? std::max<int64_t>(now_ns - since, 0) : 0);
        const int64_t cpu = clock_ns(time.cpu_clock);
        const int64_t awake = (now_ns - window_start_ns_) - (asleep - time.window_asleep_ns);
        windows[worker] = {cpu - time.window_cpu_ns, std::max<int64_t>(awake, 0),
                           time.allowed.load()};
        time.window_cpu_ns = cpu;
        time.window_asleep_ns = asleep;
    }
}

void WorkerPool::look_at_share() {
    if (!thread_times_) {
        return;
    }
    const int64_t now = clock_ns(CLOCK_MONOTONIC);
    if (now - window_start_ns_ < SHARE_WINDOW_NS) {
        return;
    }
    sample_times(now, windows_.get());
    share_.after(now - window_start_ns_, windows_.get(), threads());
    window_start_ns_ = now;
    // Those allowed back first, so that one thread at least is allowed at
    // every moment.
    for (const bool allowing : {true, false}) {
        for (unsigned worker = 0; worker < threads(); ++worker) {
            if (windows_[worker].allowed == allowing) {
                allow(worker, allowing);
            }
        }
    }
}

} // namespace quilmar
