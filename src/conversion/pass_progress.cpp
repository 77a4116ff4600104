#include "conversion/pass_progress.hpp"

#include <algorithm>
#include <cstring>

namespace quilmar {

ConsoleProgress::~ConsoleProgress() {
    print_gathered();
}

void ConsoleProgress::begin_pass(const char* title) {
    print_gathered();
    print(title);
}

// After each code whose text is made, the codes that follow while only
// the last digit steps are copies of that text with the digit set in the
// copy, in a loop of a few instructions a glyph: the calling thread shows
// every glyph of both passes. Room for the whole run of copies is made
// before it, and the text itself is left alone until the run's end, so
// that no copy waits for a store into it.
void ConsoleProgress::at_glyphs(int32_t first_char_code, int32_t count) {
    int32_t shown = 0;
    while (shown < count) {
        const int32_t code = first_char_code + shown;
        at_glyph(code);
        ++shown;
        const int32_t steps = std::min(steps_after(code), count - shown);
        if (gathered_.size() - gathered_len_ < static_cast<size_t>(steps) * PROGRESS_TEXT_MAX) {
            print_gathered();
        }
        const size_t digit_at = last_len_ - PROGRESS_COLUMNS - 1;
        const char step = code > 0 ? 1 : -1;
        // Copies, which the stores below cannot change.
        const std::array<char, PROGRESS_TEXT_MAX> text = last_text_;
        const size_t text_len = last_len_;
        char digit = text[digit_at];
        char* copy = gathered_.data() + gathered_len_;
        for (int32_t i = 0; i < steps; ++i) {
            digit = static_cast<char>(digit + step);
            std::memcpy(copy, text.data(), PROGRESS_TEXT_MAX);
            copy[digit_at] = digit;
            copy += text_len;
        }
        gathered_len_ = static_cast<size_t>(copy - gathered_.data());
        last_text_[digit_at] = digit;
        last_code_ = code + steps;
        shown += steps;
        shown += show_tens(count - shown);
    }
}

// After a code that ends in 9 above 0, or in 0 below it, whole tens of
// codes follow whose texts differ from it only in their last two digits,
// up to the next carry beyond them: each ten is a copy of the text with
// the digit before the last stepped, its last digit set in each copy.
// Returns how many codes it showed, at most `left`.
int32_t ConsoleProgress::show_tens(int32_t left) {
    const int32_t tens = std::min(tens_after(last_code_), left / 10);
    if (tens == 0) {
        return 0;
    }
    // At most nine tens, which the gathered text always has room for.
    static_assert(9 * 10 * PROGRESS_TEXT_MAX <= std::tuple_size_v<decltype(gathered_)>);
    if (gathered_.size() - gathered_len_ < static_cast<size_t>(tens) * 10 * PROGRESS_TEXT_MAX) {
        print_gathered();
    }
    const size_t digit_at = last_len_ - PROGRESS_COLUMNS - 1;
    const char step = last_code_ > 0 ? 1 : -1;
    const char first_digit = last_code_ > 0 ? '0' : '9';
    // A copy, which the stores below cannot change.
    std::array<char, PROGRESS_TEXT_MAX> text = last_text_;
    const size_t text_len = last_len_;
    // Padding before a code's single digit steps to 1.
    char tens_digit = text[digit_at - 1] == ' ' ? '0' : text[digit_at - 1];
    char* copy = gathered_.data() + gathered_len_;
    for (int32_t ten = 0; ten < tens; ++ten) {
        tens_digit = static_cast<char>(tens_digit + step);
        text[digit_at - 1] = tens_digit;
        for (int digit = 0; digit < 10; ++digit) {
            std::memcpy(copy, text.data(), PROGRESS_TEXT_MAX);
            copy[digit_at] = static_cast<char>(first_digit + step * digit);
            copy += text_len;
        }
    }
    gathered_len_ = static_cast<size_t>(copy - gathered_.data());
    last_text_[digit_at - 1] = tens_digit;
    last_text_[digit_at] = static_cast<char>(first_digit + step * 9);
    last_code_ += step * 10 * tens;
    return 10 * tens;
}

// How many whole tens show_tens may take after char_code, the last text's:
// above 0 up to the tens digit 9 (padding counts as 0, but no code gets a
// column more), below 0 down to the tens digit 0 (but not past -10, whose
// successors have a column less).
int32_t ConsoleProgress::tens_after(int32_t char_code) const {
    const size_t digit_at = last_len_ - PROGRESS_COLUMNS - 1;
    const char last_digit = last_text_[digit_at];
    const char tens_digit = last_text_[digit_at - 1];
    if (char_code > 0 && last_digit == '9') {
        return tens_digit == ' ' ? 9 : '9' - tens_digit;
    }
    if (char_code < 0 && last_digit == '0' && tens_digit >= '1' && tens_digit <= '9') {
        const bool leading = last_text_[digit_at - 2] == '-';
        return tens_digit - '0' - (leading ? 1 : 0);
    }
    return 0;
}

// How many codes after this one, the last text's, step_last_text would make
// one after the other (the caller shows no code past INT32_MAX).
int32_t ConsoleProgress::steps_after(int32_t char_code) const {
    const char last_digit = last_text_[last_len_ - PROGRESS_COLUMNS - 1];
    if (char_code > 0) {
        return '9' - last_digit;
    }
    if (char_code < 0) {
        // Up to the code ending in 0, but not up to 0 itself.
        return std::min<int32_t>(last_digit - '0', -(char_code + 1));
    }
    return 0;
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

// Counting up, a code keeps its text's width and every character but its
// last digits: above 0 the 9s at the end turn to 0s and the digit or the
// padding before them steps up, below 0 the 0s at the end turn to 9s and
// the digit before them steps down. The text is made anew only where its
// shape changes: at 0, where a code above 0 needs one column more than
// the text has, and where the first digit of a code below 0 would become 0.
bool ConsoleProgress::step_last_text(int32_t char_code) {
    if (last_len_ == 0 || last_code_ == INT32_MAX || char_code != last_code_ + 1 ||
        char_code == 0) {
        return false;
    }
    size_t at = last_len_ - PROGRESS_COLUMNS - 1;
    if (char_code < 0) {
        // A code below 0 that ends in 0 has a digit other than 0 before its 0s.
        while (last_text_[at] == '0') {
            last_text_[at--] = '9';
        }
        if (last_text_[at] == '1' && last_text_[at - 1] == '-') {
            return false;
        }
        --last_text_[at];
        return true;
    }
    while (last_text_[at] == '9') {
        if (at == 0) {
            return false;
        }
        last_text_[at--] = '0';
    }
    last_text_[at] = last_text_[at] == ' ' ? '1' : static_cast<char>(last_text_[at] + 1);
    return true;
}

void ConsoleProgress::end_pass() {
    print_gathered();
}

void ConsoleProgress::print_gathered() {
    print({gathered_.data(), gathered_len_});
    gathered_len_ = 0;
}

} // namespace quilmar
