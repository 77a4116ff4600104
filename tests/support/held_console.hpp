// The quilmar executable with its console on a pipe that the test holds:
// one page large and read only when the test says so. The tool can thus be
// made to wait on a full console at a chosen moment, or find its reader
// gone before it writes a byte.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/run_tool.hpp"

namespace quilmar::test {

class HeldConsole {
  public:
    enum class Reader { PRESENT, GONE_FROM_THE_START };

    // Standard input comes from the file `stdin_path`, standard error is
    // dropped; the tool has no controlling terminal.
    HeldConsole(const std::vector<std::string>& args, const std::string& cwd,
                const std::string& stdin_path = "/dev/null", Reader reader = Reader::PRESENT);
    ~HeldConsole(); // a tool still running is killed
    HeldConsole(const HeldConsole&) = delete;
    HeldConsole& operator=(const HeldConsole&) = delete;

    // The pipe's capacity in bytes.
    size_t capacity() const { return capacity_; }
    // Polls `condition` until it holds (true) or ten seconds pass (false).
    bool wait_until(const std::function<bool()>& condition);
    // Until the pipe holds `capacity()` bytes: the tool's next write waits.
    bool wait_until_full();
    // What the pipe holds now, without waiting for more.
    std::string read_available();
    // The reader goes away, as when a pager quits.
    void close_console();
    void send(int signal_number);
    // Waits up to ten seconds for the tool to end without reading anything,
    // so that it cannot go on writing to a console that makes room.
    bool wait_for_exit();
    // Reads the console to its end (unless closed) and waits for the tool.
    ToolResult finish();

  private:
    size_t pending_bytes() const;

    int read_end_ = -1;
    pid_t pid_ = -1;
    size_t capacity_ = 0;
    int status_ = 0; // valid once pid_ is -1
};

} // namespace quilmar::test
