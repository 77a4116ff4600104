/*
 * Runs the tool in a child process with its standard output on a small pipe, whose read end stays
 * with the test. The waits poll, so no call hangs for good on a stuck tool. Two fields carry the
 * state: read_end_ is -1 once the console is closed, and pid_ is -1 once the child has been reaped
 * and status_ holds its result.
 */
#include "support/held_console.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quilmar::test {
namespace {

constexpr auto WAIT_LIMIT = std::chrono::seconds(10);
constexpr int ONE_PAGE = 4096;

[[noreturn]] void exec_tool(const std::vector<std::string>& args, const std::string& cwd,
                            const std::string& stdin_path, int console) {
    setsid();
    // Opened before the chdir, so a relative path is resolved against the test's own directory.
    const int in = open(stdin_path.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || chdir(cwd.c_str()) != 0) {
        _exit(126);
    }
    dup2(in, 0);
    // The copy made by dup2 does not inherit close-on-exec, so the console survives execv as
    // descriptor 1.
    dup2(console, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(QUILMAR_EXE)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(QUILMAR_EXE, argv.data());
    // _exit skips the exit handlers and stdio buffers that the child copied from the test process.
    _exit(127);
}

} // namespace

HeldConsole::HeldConsole(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& stdin_path, Reader reader) {
    int fds[2];
    // Without close-on-exec the tool would inherit the read end too, and its writes would never
    // find the reader gone.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    read_end_ = fds[0];
    const int set = fcntl(fds[1], F_SETPIPE_SZ, ONE_PAGE);
    // The kernel may round the size up, so the size it reports is kept rather than the one
    // requested.
    capacity_ = set > 0 ? static_cast<size_t>(set) : 0;
    if (reader == Reader::GONE_FROM_THE_START) {
        close_console();
    }
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        exec_tool(args, cwd, stdin_path, fds[1]);
    }
    // While the test held a write end, finish would never see the end of the console.
    close(fds[1]);
}

HeldConsole::~HeldConsole() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_console();
}

bool HeldConsole::wait_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

size_t HeldConsole::pending_bytes() const {
    int pending = 0;
    return ioctl(read_end_, FIONREAD, &pending) == 0 ? static_cast<size_t>(pending) : 0;
}

bool HeldConsole::wait_until_full() {
    return wait_until([this] { return pending_bytes() >= capacity_; });
}

std::string HeldConsole::read_available() {
    std::string text(pending_bytes(), '\0');
    // Asks for no more than is already in the pipe, so the read does not wait.
    const ssize_t got = text.empty() ? 0 : read(read_end_, text.data(), text.size());
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void HeldConsole::close_console() {
    if (read_end_ >= 0) {
        close(read_end_);
        read_end_ = -1;
    }
}

void HeldConsole::send(int signal_number) {
    // A pid of -1 would make kill signal every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, signal_number);
    }
}

bool HeldConsole::wait_for_exit() {
    return wait_until([this] {
        // WNOHANG returns 0 while the tool runs. Once reaped it must not be waited for again, so
        // pid_ becomes -1 and later calls return true at once.
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
        }
        return pid_ < 0;
    });
}

ToolResult HeldConsole::finish() {
    ToolResult result;
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (read_end_ >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timed_out = true;
            break;
        }
        pollfd fd{read_end_, POLLIN, 0};
        // The short timeout lets the deadline be checked while the tool is silent. A hang-up also
        // ends the poll, and the read then returns 0.
        if (poll(&fd, 1, 50) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = read(read_end_, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        result.out.append(chunk, static_cast<size_t>(got));
    }
    // After a timeout in reading there is no second wait; otherwise the tool gets another ten
    // seconds to exit before it is killed.
    if ((result.timed_out || !wait_for_exit()) && pid_ > 0) {
        result.timed_out = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        pid_ = -1;
    }
    if (WIFEXITED(status_)) {
        result.exit_status = WEXITSTATUS(status_);
    } else if (WIFSIGNALED(status_)) {
        result.term_signal = WTERMSIG(status_);
    }
    return result;
}

} // namespace quilmar::test
