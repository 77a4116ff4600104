// A program run at a real pseudo-terminal, as at a user's terminal: the
// terminal is its controlling terminal and its standard input, output and
// error. The test types keys and waits for what the terminal shows.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace quilmar::test {

class TerminalSession {
  public:
    // Starts `program` with `args` in the directory `cwd`.
    TerminalSession(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd);
    ~TerminalSession(); // a program still running is killed
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    void type(const std::string& keys);
    // True once the screen holds `text`; false when the program ends or ten
    // seconds pass first.
    bool wait_for(const std::string& text);
    // True once the terminal's mode satisfies `condition`; false after ten
    // seconds.
    bool wait_for_mode(const std::function<bool(const termios&)>& condition);
    // Waits for the program's end; its exit status, or -1 after a signal.
    int finish();
    const std::string& screen() const { return screen_; }

  private:
    bool read_some(int timeout_ms);

    int master_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
};

} // namespace quilmar::test
