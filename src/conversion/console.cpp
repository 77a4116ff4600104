/*
 * Carries the conversion's dialogue over C stdio, with stdout's buffer and error flag as the
 * shared state. Single prints ignore failed writes, so a loss surfaces only in
 * flush_console_before_commit, which must run after the last text that matters and before the
 * commit. progress_text prints nothing itself and only fills the caller's buffer.
 */
#include "conversion/console.hpp"

#include <cstdio>
#include <cstring>

#include "conversion/replace_key.hpp"

namespace quilmar {
namespace {

const char* font_type_description(FontType font_type) {
    // Every type but FONT_LINEAR gets the Bezier text, FONT_BEZIER_SCRAMBLED included.
    return font_type == FontType::FONT_LINEAR ? "outline description using linear function"
                                              : "outline description using cubic Bezier polynomial";
}

} // namespace

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void flush_console() {
    std::fflush(stdout);
}

void flush_console_before_commit() {
    // The stream's error flag stays set, so a write lost in an earlier print is found even when
    // this flush succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw ConsoleFailure();
    }
}

std::string prompt_for_name(const char* prompt) {
    print(prompt);
    flush_console();
    std::string line;
    // An int keeps EOF apart from a 0xFF byte in the name.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        line.push_back(static_cast<char>(c));
    }
    return line.substr(0, line.find('\0'));
}

bool ask_to_replace(const std::string& output_name) {
    const std::string question = "File \"" + output_name + "\" exists. Replace it (Y/N) ? ";
    const char answer = read_replace_key(question);
    print(answer == 'Y' ? "Y\n" : "N\n");
    return answer == 'Y';
}

void print_summary(const std::string& input_name, const std::string& output_name,
                   FontType font_type) {
    print("\nInput  font name:\t" + input_name + "\n");
    print("Output font name:\t" + output_name + "\n");
    print(std::string("Font type:\t\t") + font_type_description(font_type) + "s\n\n");
}

// The bytes of printf's "%4d\b\b\b\b", without reading a format for every
// glyph of both passes: written from the right into a scratch row (the
// backspaces, the digits, the sign, the padding), then moved in one copy of
// PROGRESS_TEXT_MAX bytes, of which the text is the first.
size_t progress_text(int32_t char_code, char* text) {
    constexpr size_t COLUMNS = PROGRESS_COLUMNS;
    // The longest number, -2147483648, takes 11 bytes of the left half; the right half keeps the
    // fixed-size copy inside the row.
    char row[2 * PROGRESS_TEXT_MAX];
    char* const digits_end = row + PROGRESS_TEXT_MAX;
    std::memcpy(digits_end, "\b\b\b\b", COLUMNS);
    const bool negative = char_code < 0;
    // Negating as unsigned gives INT32_MIN its magnitude without signed overflow.
    uint32_t magnitude =
        negative ? 0u - static_cast<uint32_t>(char_code) : static_cast<uint32_t>(char_code);
    char* first = digits_end;
    // Runs at least once, so code 0 still yields a digit.
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        *--first = '-';
    }
    while (digits_end - first < static_cast<ptrdiff_t>(COLUMNS)) {
        *--first = ' ';
    }
    std::memcpy(text, first, PROGRESS_TEXT_MAX);
    // Code 65 becomes two spaces, "65" and four backspaces: 8. Bytes past the count are leftovers.
    return static_cast<size_t>(digits_end - first) + COLUMNS;
}

void print_success(const std::string& output_name) {
    print("File \"");
    print(output_name);
    print("\" successfully generated.           \n");
}

} // namespace quilmar
