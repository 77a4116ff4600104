/*
 * Drives a child program through the master side of a pseudo-terminal. The constructor forks and
 * the child takes the slave side as its terminal; from then on the waiting methods pump output
 * through `read_some` into the one `screen_` buffer, so nothing is collected between calls.
 * `finish` or the destructor reaps the child.
 */
#include "support/terminal_session.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quilmar::test {
namespace {

constexpr auto WAIT_LIMIT = std::chrono::seconds(10);

[[noreturn]] void exec_at_terminal(const std::string& slave_name, const std::string& program,
                                   const std::vector<std::string>& args, const std::string& cwd) {
    // Only a session leader without a controlling terminal can acquire one, so this must precede
    // TIOCSCTTY.
    setsid();
    const int tty = open(slave_name.c_str(), O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0 || chdir(cwd.c_str()) != 0) {
        _exit(126);
    }
    for (int fd = 0; fd <= 2; ++fd) {
        dup2(tty, fd);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

} // namespace

TerminalSession::TerminalSession(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    const std::string slave_name = ptsname(master_);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        exec_at_terminal(slave_name, program, args, cwd);
    }
}

TerminalSession::~TerminalSession() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
}

void TerminalSession::type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("cannot type at the terminal");
    }
}

// False once the terminal has no program left on it.
bool TerminalSession::read_some(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    // A timeout counts as true: silence does not mean the program has ended, and the callers' own
    // deadlines bound the wait.
    if (poll(&fd, 1, timeout_ms) <= 0) {
        return true;
    }
    char chunk[4096];
    const ssize_t got = read(master_, chunk, sizeof chunk);
    if (got > 0) {
        screen_.append(chunk, static_cast<size_t>(got));
        return true;
    }
    // On Linux the read fails with EIO once no process holds the slave side open; an interrupted
    // read is merely tried again by the caller.
    return got < 0 && errno == EINTR;
}

bool TerminalSession::wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    // Searches everything shown since the start, so text from an earlier step satisfies the wait
    // at once.
    while (screen_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !read_some(50)) {
            return false;
        }
    }
    return true;
}

// The master side reports the mode of the terminal it drives.
bool TerminalSession::wait_for_mode(const std::function<bool(const termios&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    for (;;) {
        termios mode{};
        if (tcgetattr(master_, &mode) == 0 && condition(mode)) {
            return true;
        }
        // Reading between checks keeps the output that arrives meanwhile and notices the program's
        // end.
        if (std::chrono::steady_clock::now() > deadline || !read_some(5)) {
            return false;
        }
    }
}

int TerminalSession::finish() {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    // Output is read before waiting for the exit, since a program blocked on a full terminal would
    // never reach it.
    while (read_some(50)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            break;
        }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from signalling a process id that is already reaped and may belong to
    // another process.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace quilmar::test
