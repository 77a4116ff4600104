#include "platform/interrupt_cleanup.hpp"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace quilmar {
namespace {

std::atomic<const char*> temporary_file{nullptr};
std::atomic<bool> terminal_saved{false};
std::atomic<int> outputs_to_commit{1};
int terminal_fd = -1;
termios terminal_mode{};
termios terminal_raw_mode{};

// SIGPIPE too: a console that goes away (a pipe closed early) ends the run
// as surely as an interrupt.
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t cleanup_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : CLEANUP_SIGNALS) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// Lock-free atomics only, so that the handler stays async-signal-safe.
static_assert(std::atomic<const char*>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void clean_up_and_reraise(int signal_number) {
    if (outputs_to_commit.load() <= 0 && temporary_file.load() == nullptr) {
        _exit(0);
    }
    if (terminal_saved.load()) {
        tcsetattr(terminal_fd, TCSANOW, &terminal_mode);
    }
    if (const char* path = temporary_file.load()) {
        unlink(path);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Stops the process the default way, with the terminal in its own mode
// while stopped.
extern "C" void stop_with_terminal_restored(int) {
    const int saved_errno = errno;
    const bool raw = terminal_saved.load();
    if (raw) {
        tcsetattr(terminal_fd, TCSANOW, &terminal_mode);
    }
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction own {};
    sigaction(SIGTSTP, &stop, &own);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigset_t before;
    std::raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, &before); // stops here until continued
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &own, nullptr);
    if (raw && terminal_saved.load()) {
        tcsetattr(terminal_fd, TCSANOW, &terminal_raw_mode);
    }
    errno = saved_errno;
}

// A signal that was ignored when the run began (under nohup, or in a
// background job of a shell without job control) stays ignored.
void handle_unless_ignored(int signal_number, const struct sigaction& action) {
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
        return;
    }
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void install_interrupt_cleanup() {
    struct sigaction cleanup {};
    cleanup.sa_handler = clean_up_and_reraise;
    cleanup.sa_mask = cleanup_signal_set();
    for (int signal_number : CLEANUP_SIGNALS) {
        handle_unless_ignored(signal_number, cleanup);
    }
    struct sigaction stop {};
    stop.sa_handler = stop_with_terminal_restored;
    sigemptyset(&stop.sa_mask);
    handle_unless_ignored(SIGTSTP, stop);
    std::signal(SIGXFSZ, SIG_IGN);
}

void register_temporary_file(const char* path) {
    temporary_file.store(path);
}

void unregister_temporary_file() {
    temporary_file.store(nullptr);
}

void register_terminal_mode(int fd, const termios& saved, const termios& raw) {
    terminal_fd = fd;
    terminal_mode = saved;
    terminal_raw_mode = raw;
    terminal_saved.store(true);
}

void unregister_terminal_mode() {
    terminal_saved.store(false);
}

void expect_committed_outputs(int count) {
    outputs_to_commit.store(count);
}

void mark_output_committed() {
    outputs_to_commit.fetch_sub(1);
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t held = cleanup_signal_set();
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace quilmar
