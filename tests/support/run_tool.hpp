// Runs a built program the way a user would: real arguments, real pipes,
// optionally a real pseudo-terminal as its controlling terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <termios.h>
#include <vector>

#include "support/temp_dir.hpp"

namespace quilmar::test {

struct ToolRun {
    std::vector<std::string> args{};
    std::string stdin_text{};        // written to standard input, which is then closed
    std::string cwd{};               // working directory; empty keeps the current one
    bool with_terminal = false;      // a pseudo-terminal as controlling terminal
    bool errors_to_terminal = false; // with_terminal: standard error is that terminal
    std::string wait_for{};          // once standard output holds this text ...
    bool stall_console = false;      // ... and, if set, standard output is no longer read until the
                                     // tool is blocked writing to its full console pipe,
    std::function<void()> when_stalled{}; // ... this runs once the tool is blocked,
    std::string keys{};                   // ... these are typed at the terminal,
    int signal = 0;                       // ... and then this signal is sent, if any,
    bool close_output = false;     // ... or standard output closed, as by a reader that quits
    long file_size_limit = -1;     // RLIMIT_FSIZE in bytes, -1 for none
    long address_space_limit = -1; // RLIMIT_AS in bytes, -1 for none
    long stack_limit = -1;   // RLIMIT_STACK in bytes, also each new thread's stack; -1 for none
    long process_limit = -1; // RLIMIT_NPROC, threads included (root is exempt); -1 for none
    int processors = 0;      // runs on the first n usable processors only; 0 for all
    std::string program{};   // empty for the quilmar executable
};

struct ToolResult {
    std::string out;
    std::string err;
    int exit_status = -1; // -1 when ended by a signal
    int term_signal = 0;
    bool timed_out = false;
    termios terminal_after{};  // the terminal's mode after the run
    std::string terminal_echo; // what the terminal showed (echoed keys)
};

ToolResult run_tool(const ToolRun& run);

// A conversion of the font, written to in.font in the directory, to
// out.font beside it, run from there; the caller adds what else it needs.
ToolRun conversion_in(const TempDir& dir, const std::vector<uint8_t>& font);

} // namespace quilmar::test
