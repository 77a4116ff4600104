#include "conversion/pass_progress.hpp"

#include <cstring>

namespace quilmar {

ConsoleProgress::~ConsoleProgress() {
    print_gathered();
}

void ConsoleProgress::begin_pass(const char* title) {
    print_gathered();
    print(title);
}

void ConsoleProgress::at_glyphs(int32_t first_char_code, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        at_glyph(first_char_code + i);
    }
}

void ConsoleProgress::at_glyph(int32_t char_code) {
    if (gathered_.size() - gathered_len_ < PROGRESS_TEXT_MAX) {
        print_gathered();
    }
    if (!step_last_text(char_code)) {
        last_len_ = progress_text(char_code, last_text_.data());
    }
    last_code_ = char_code;
    std::memcpy(gathered_.data() + gathered_len_, last_text_.data(), PROGRESS_TEXT_MAX);
    gathered_len_ += last_len_;
}

// Counting up, a code above 0 whose last digit is not 9, or one below 0
// whose last digit is not 0, keeps every other character and its width.
bool ConsoleProgress::step_last_text(int32_t char_code) {
    if (last_len_ == 0 || last_code_ == INT32_MAX || char_code != last_code_ + 1) {
        return false;
    }
    char& last_digit = last_text_[last_len_ - PROGRESS_COLUMNS - 1];
    if (char_code > 0 && last_digit != '9') {
        ++last_digit;
        return true;
    }
    if (char_code < 0 && last_digit != '0') {
        --last_digit;
        return true;
    }
    return false;
}

void ConsoleProgress::end_pass() {
    print_gathered();
}

void ConsoleProgress::print_gathered() {
    print({gathered_.data(), gathered_len_});
    gathered_len_ = 0;
}

} // namespace quilmar
