#include "conversion/replace_key.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "conversion/console.hpp"
#include "platform/interrupt_cleanup.hpp"

namespace quilmar {
namespace {

// Upper-cased Y or N, or 0 for a key that does not answer.
char answer_of(int key) {
    const int upper = std::toupper(key);
    return upper == 'Y' || upper == 'N' ? static_cast<char>(upper) : 0;
}

char answer_from_standard_input(const std::string& question) {
    print(question);
    flush_console();
    for (int key = std::getchar(); key != EOF; key = std::getchar()) {
        if (char answer = answer_of(key)) {
            return answer;
        }
    }
    return 'N';
}

// The controlling terminal in non-canonical mode without echo for as long
// as the object lives; ISIG stays on, so Ctrl-C, Ctrl-\ and Ctrl-Z still
// work (and the signal handlers restore the mode, or take it again when a
// stopped run continues).
class RawTerminal {
  public:
    explicit RawTerminal(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) {
            return;
        }
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        register_terminal_mode(fd_, saved_, raw);
        active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (active_) {
            tcsetattr(fd_, TCSANOW, &saved_);
        }
        unregister_terminal_mode();
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

  private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

char answer_from_terminal(int fd, const std::string& question) {
    RawTerminal raw(fd);
    print(question);
    flush_console();
    for (;;) {
        unsigned char key = 0;
        const ssize_t got = read(fd, &key, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return 'N';
        }
        if (char answer = answer_of(key)) {
            return answer;
        }
    }
}

} // namespace

char read_replace_key(const std::string& question) {
    const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return answer_from_standard_input(question);
    }
    const char answer = answer_from_terminal(fd, question);
    close(fd);
    return answer;
}

} // namespace quilmar
