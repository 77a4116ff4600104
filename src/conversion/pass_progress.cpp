#include "conversion/pass_progress.hpp"

#include "conversion/console.hpp"

namespace quilmar {

ConsoleProgress::~ConsoleProgress() {
    print_gathered();
}

void ConsoleProgress::begin_pass(const char* title) {
    print_gathered();
    print(title);
}

void ConsoleProgress::at_glyph(int32_t char_code) {
    if (gathered_.size() - gathered_len_ < PROGRESS_TEXT_MAX) {
        print_gathered();
    }
    gathered_len_ += progress_text(char_code, gathered_.data() + gathered_len_);
}

void ConsoleProgress::end_pass() {
    print_gathered();
}

void ConsoleProgress::print_gathered() {
    print({gathered_.data(), gathered_len_});
    gathered_len_ = 0;
}

} // namespace quilmar
