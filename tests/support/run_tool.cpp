#include "support/run_tool.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quilmar::test {
namespace {

constexpr auto TIME_LIMIT = std::chrono::seconds(120);

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        read_end = fds[0];
        write_end = fds[1];
    }
};

struct Terminal {
    int master = -1;
    int slave = -1;
    std::string slave_name;
};

Terminal open_terminal() {
    Terminal t;
    t.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    t.slave_name = ptsname(t.master);
    t.slave = open(t.slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.slave < 0) {
        throw std::runtime_error("cannot open the terminal's slave side");
    }
    return t;
}

[[noreturn]] void exec_child(const ToolRun& run, const Pipe& in, const Pipe& out, const Pipe& err,
                             const Terminal* terminal) {
    setsid();
    if (terminal != nullptr) {
        const int tty = open(terminal->slave_name.c_str(), O_RDWR);
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) {
            _exit(126);
        }
    }
    dup2(in.read_end, 0);
    dup2(out.write_end, 1);
    dup2(err.write_end, 2);
    if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) {
        _exit(126);
    }
    if (run.file_size_limit >= 0) {
        const rlimit limit{static_cast<rlim_t>(run.file_size_limit),
                           static_cast<rlim_t>(run.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    const std::string program = run.program.empty() ? QUILMAR_EXE : run.program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : run.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

bool drain(int fd, std::string& into) {
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<size_t>(got));
        return true;
    }
    return got < 0 && errno == EINTR;
}

// A program may end without reading its input: the write then fails with
// EPIPE, and the SIGPIPE it raises is held back and taken here instead of
// ending the test.
void write_all(int fd, const std::string& text) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EPIPE) {
                const timespec now{0, 0};
                sigtimedwait(&pipe_signal, nullptr, &now);
            }
            break;
        }
        done += static_cast<size_t>(n);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace

ToolResult run_tool(const ToolRun& run) {
    Pipe in, out, err;
    Terminal terminal;
    if (run.with_terminal) {
        terminal = open_terminal();
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        exec_child(run, in, out, err, run.with_terminal ? &terminal : nullptr);
    }
    close(in.read_end);
    close(out.write_end);
    close(err.write_end);
    write_all(in.write_end, run.stdin_text);
    close(in.write_end);

    ToolResult result;
    bool triggered =
        run.wait_for.empty() && run.keys.empty() && run.signal == 0 && !run.close_output;
    const auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
    pollfd fds[2] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
    int open_streams = 2;
    while (open_streams > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (poll(fds, 2, 100) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                if (!drain(fds[i].fd, i == 0 ? result.out : result.err)) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open_streams;
                }
            }
        }
        if (!triggered && result.out.find(run.wait_for) != std::string::npos) {
            triggered = true;
            if (run.with_terminal) {
                write_all(terminal.master, run.keys);
            }
            if (run.signal != 0) {
                kill(pid, run.signal);
            }
            if (run.close_output) {
                close(fds[0].fd);
                fds[0].fd = -1;
                --open_streams;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.term_signal = WTERMSIG(status);
    }
    if (run.with_terminal) {
        tcgetattr(terminal.slave, &result.terminal_after);
        fcntl(terminal.master, F_SETFL, O_NONBLOCK);
        drain(terminal.master, result.terminal_echo);
        close(terminal.slave);
        close(terminal.master);
    }
    return result;
}

} // namespace quilmar::test
