/*
 * Undoes a run's outside effects from a signal handler, which finds what to undo in process-wide
 * variables that the register functions fill and the unregister functions clear.
 */
#include "driver/interrupt_cleanup.hpp"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace quilmar {
namespace {

std::atomic<const char*> temporary_file{nullptr};
std::atomic<bool> terminal_saved{false};
int terminal_fd = -1;
termios terminal_mode{};

// SIGPIPE too: a console that goes away (a pipe closed early) ends the run
// as surely as an interrupt.
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void clean_up_and_reraise(int signal_number) {
    if (terminal_saved.load()) {
        tcsetattr(terminal_fd, TCSANOW, &terminal_mode);
    }
    if (const char* path = temporary_file.load()) {
        unlink(path);
    }
    // The signal stays blocked while its handler runs, so the raised one waits until the handler
    // returns and then ends the process by the default action.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

void install_interrupt_cleanup() {
    for (int signal_number : CLEANUP_SIGNALS) {
        struct sigaction action {};
        action.sa_handler = clean_up_and_reraise;
        sigemptyset(&action.sa_mask);
        // Blocking the whole set keeps a second signal from starting the cleanup again halfway
        // through.
        for (int blocked : CLEANUP_SIGNALS) {
            sigaddset(&action.sa_mask, blocked);
        }
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

void register_temporary_file(const char* path) {
    temporary_file.store(path);
}

void unregister_temporary_file() {
    temporary_file.store(nullptr);
}

void register_terminal_mode(int fd, const termios& mode) {
    terminal_fd = fd;
    terminal_mode = mode;
    // The flag goes up last, so that a first registration is whole before the handler uses it.
    terminal_saved.store(true);
}

void unregister_terminal_mode() {
    terminal_saved.store(false);
}

} // namespace quilmar
