#include "support/run_tool.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quilmar::test {
namespace {

constexpr auto TIME_LIMIT = std::chrono::seconds(120);
// The console pipe of a run that stalls its console: one page, the least a
// pipe holds, so that the tool blocks soon after it is no longer read.
constexpr int STALLED_PIPE_SIZE = 4096;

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

// Soft and hard limit alike, so that the tool cannot raise it again.
template <typename Resource> void limit_to(Resource resource, long value) {
    if (value < 0) {
        return;
    }
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (setrlimit(resource, &limit) != 0) {
        _exit(126);
    }
}

[[noreturn]] void exec_child(const ToolRun& run, const Pipe& in, const Pipe& out, const Pipe& err,
                             const Terminal* terminal) {
    // Made before the limits are set: under a small address space limit
    // the test's own process may have no room left to allocate.
    const std::string program = run.program.empty() ? QUILMAR_EXE : run.program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : run.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    setsid();
    if (terminal != nullptr) {
        const int tty = open(terminal->slave_name.c_str(), O_RDWR);
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) {
            _exit(126);
        }
    }
    dup2(in.read_end, 0);
    dup2(out.write_end, 1);
    dup2(terminal != nullptr && run.errors_to_terminal ? open(terminal->slave_name.c_str(), O_RDWR)
                                                       : err.write_end,
         2);
    if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) {
        _exit(126);
    }
    limit_to(RLIMIT_FSIZE, run.file_size_limit);
    limit_to(RLIMIT_AS, run.address_space_limit);
    limit_to(RLIMIT_STACK, run.stack_limit);
    limit_to(RLIMIT_NPROC, run.process_limit);
    if (run.processors > 0) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
            _exit(126);
        }
        cpu_set_t taken;
        CPU_ZERO(&taken);
        for (int cpu = 0, left = run.processors; cpu < CPU_SETSIZE && left > 0; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &taken);
                --left;
            }
        }
        if (sched_setaffinity(0, sizeof taken, &taken) != 0) {
            _exit(126);
        }
    }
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

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

std::string first_line_of(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Whether a thread of the process sleeps in a write to its standard
// output, a pipe (any thread may show the progress): the kernel names the
// place it waits in, or else the system call and its first argument (the
// descriptor) tell.
bool blocked_writing_console(pid_t pid) {
    std::error_code error;
    const std::filesystem::directory_iterator threads("/proc/" + std::to_string(pid) + "/task",
                                                      error);
    for (const auto& thread : error ? std::filesystem::directory_iterator() : threads) {
        const std::string task = thread.path().string();
        if (first_line_of(task + "/wchan").find("pipe_write") != std::string::npos ||
            first_line_of(task + "/syscall").rfind(std::to_string(SYS_write) + " 0x1 ", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Waits until the pipe holds all it can take and the tool sleeps in its
// next write to it; false at the deadline.
bool wait_until_blocked(pid_t pid, int read_end, std::chrono::steady_clock::time_point deadline) {
    const int capacity = fcntl(read_end, F_GETPIPE_SZ);
    while (std::chrono::steady_clock::now() < deadline) {
        int pending = 0;
        if (ioctl(read_end, FIONREAD, &pending) == 0 && pending >= capacity &&
            blocked_writing_console(pid)) {
            return true;
        }
        usleep(5000);
    }
    return false;
}

} // namespace

ToolResult run_tool(const ToolRun& run) {
    Pipe in, out, err;
    if (run.stall_console) {
        fcntl(out.write_end, F_SETPIPE_SZ, STALLED_PIPE_SIZE);
    }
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
    // A tool that ends before it reads its input closes the pipe under the
    // write; that must not end the test with SIGPIPE.
    struct sigaction ignore_pipe {};
    struct sigaction before {};
    ignore_pipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore_pipe, &before);
    write_all(in.write_end, run.stdin_text);
    sigaction(SIGPIPE, &before, nullptr);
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
            if (run.stall_console && !wait_until_blocked(pid, out.read_end, deadline)) {
                kill(pid, SIGKILL);
                result.timed_out = true;
                break;
            }
            if (run.stall_console && run.when_stalled) {
                run.when_stalled();
            }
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
        // The terminal passes on what the tool wrote a moment later: read
        // until it has been quiet for a while.
        fcntl(terminal.master, F_SETFL, O_NONBLOCK);
        pollfd echo{terminal.master, POLLIN, 0};
        while (poll(&echo, 1, 100) > 0 && drain(terminal.master, result.terminal_echo)) {
        }
        close(terminal.slave);
        close(terminal.master);
    }
    return result;
}

ToolRun conversion_in(const TempDir& dir, const std::vector<uint8_t>& font) {
    write_file(dir.file("in.font"), font);
    ToolRun run;
    run.args = {"in.font", "out.font"};
    run.cwd = dir.path().string();
    return run;
}

} // namespace quilmar::test
