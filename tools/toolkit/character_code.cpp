/*
 * Turns the written forms of a character code into numbers, and numbers into labels for messages.
 * read_character_code picks the form from the first characters and passes the text to one reader,
 * which returns the code and where its text ends, so that a list can be read on from there. The
 * choice is final: text that starts like a number but fails is not tried as a character.
 * parse_character_code also demands that nothing is left over.
 */
#include "toolkit/character_code.hpp"

#include <cstdio>

#include "toolkit/utf8.hpp"

namespace quilmar::toolkit {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_digit_value(char c) {
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The digits from `at` in `base`, as many as there are; nothing when there
// are none or their value passes the largest code.
std::optional<CodeRead> digits_at(std::string_view text, size_t at, int base) {
    CodeRead read{0, at};
    while (read.end < text.size()) {
        const int digit = base == 16 ? hex_digit_value(text[read.end])
                                     : (is_digit(text[read.end]) ? text[read.end] - '0' : -1);
        if (digit < 0) {
            break;
        }
        read.code = read.code * base + digit;
        // Checked after each digit, so the value stays small: even 0x10FFFF times 16 plus 15 is
        // below 2^25 and fits a long of 32 bits.
        if (read.code > LARGEST_CHARACTER_CODE) {
            return std::nullopt;
        }
        ++read.end;
    }
    // A bare "0x" or "U+" ends here, with no digit after it.
    if (read.end == at) {
        return std::nullopt;
    }
    return read;
}

bool starts_with(std::string_view text, size_t at, std::string_view head) {
    // substr cuts off at the end of the text, so a head longer than the rest compares unequal; it
    // throws if `at` lies past the end.
    return text.substr(at, head.size()) == head;
}

// A character written as itself, or quoted when `quoted`.
std::optional<CodeRead> character_at(std::string_view text, size_t at, bool quoted) {
    if (at >= text.size()) {
        return std::nullopt;
    }
    const Utf8Character character = decode_utf8(text, at);
    const char32_t code = character.code;
    const bool mark = code == '-' || code == ',' || code == '\'';
    const bool unseen = code <= ' ' || code == 0x7F;
    // The test against 0x80 has to come before the cast to char: U+0130 would be cut to 0x30 and
    // refused as the digit '0'.
    if (!character.valid ||
        (!quoted && (code < 0x80 && (is_digit(static_cast<char>(code)) || mark || unseen)))) {
        return std::nullopt;
    }
    return CodeRead{static_cast<long>(code), at + character.length};
}

std::optional<CodeRead> quoted_character_at(std::string_view text, size_t at) {
    // Whatever stands after the opening quote is taken as the character, even a quote: ''' gives
    // 39, while '' lacks its closing quote and gives nothing.
    const std::optional<CodeRead> inside = character_at(text, at + 1, true);
    if (!inside || inside->end >= text.size() || text[inside->end] != '\'') {
        return std::nullopt;
    }
    return CodeRead{inside->code, inside->end + 1};
}

std::optional<CodeRead> number_at(std::string_view text, size_t at) {
    // The sign stands before the prefix: "-0x41" gives -65.
    const bool negative = text[at] == '-';
    const size_t start = negative ? at + 1 : at;
    std::optional<CodeRead> read;
    if (starts_with(text, start, "0x") || starts_with(text, start, "0X")) {
        read = digits_at(text, start + 2, 16);
    } else {
        read = digits_at(text, start, 10);
    }
    if (read && negative) {
        read->code = -read->code;
    }
    return read;
}

// Whether a character prints as itself, as file names in messages do:
// ASCII but the space and the controls, and everything from U+00A0 that
// is a character (no surrogate half).
bool prints_as_itself(int32_t code) {
    return (code > ' ' && code < 0x7F) ||
           (code >= 0xA0 && code <= LARGEST_CHARACTER_CODE && (code < 0xD800 || code > 0xDFFF));
}

} // namespace

std::optional<CodeRead> read_character_code(std::string_view text, size_t at) {
    if (text[at] == '\'') {
        return quoted_character_at(text, at);
    }
    // Must come before character_at, which would read the U as a letter and leave "+0041" over.
    if (starts_with(text, at, "U+") || starts_with(text, at, "u+")) {
        return digits_at(text, at + 2, 16);
    }
    if (is_digit(text[at]) || (text[at] == '-' && at + 1 < text.size() && is_digit(text[at + 1]))) {
        return number_at(text, at);
    }
    return character_at(text, at, false);
}

std::optional<long> parse_character_code(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const std::optional<CodeRead> read = read_character_code(text, 0);
    // "65x" reads as 65 with the x left over, and is refused.
    if (!read || read->end != text.size()) {
        return std::nullopt;
    }
    return read->code;
}

std::string character_label(int32_t code) {
    std::string label = std::to_string(code);
    if (prints_as_itself(code)) {
        label += " '" + encode_utf8(static_cast<char32_t>(code)) + "'";
    } else if (code >= 0x80 && code <= LARGEST_CHARACTER_CODE) {
        // Only 0x80 to 0x9F and the surrogate halves get here, so the text is at most 7
        // characters, as in " U+DFFF".
        char point[16];
        std::snprintf(point, sizeof point, " U+%04X", static_cast<unsigned>(code));
        label += point;
    }
    return label;
}

} // namespace quilmar::toolkit
