#include "toolkit/character_code.hpp"

#include <cctype>

#include "toolkit/utf8.hpp"

namespace quilmar::toolkit {
namespace {

std::optional<long> digits_value(const std::string& digits, int base) {
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        int digit = 0;
        if (std::isdigit(u)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(u)) {
            digit = std::tolower(u) - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

// One UTF-8 encoded character, the whole of `text`.
std::optional<long> utf8_character(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const Utf8Character character = decode_utf8(text, 0);
    if (!character.valid || character.length != text.size()) {
        return std::nullopt;
    }
    return static_cast<long>(character.code);
}

} // namespace

std::optional<long> parse_character_code(const std::string& text) {
    if (text.size() >= 3 && text.front() == '\'' && text.back() == '\'') {
        return utf8_character(text.substr(1, text.size() - 2));
    }
    const bool negative = !text.empty() && text[0] == '-';
    const std::string magnitude = negative ? text.substr(1) : text;
    const bool hex =
        magnitude.size() > 2 && magnitude[0] == '0' && (magnitude[1] == 'x' || magnitude[1] == 'X');
    const std::optional<long> value =
        hex ? digits_value(magnitude.substr(2), 16) : digits_value(magnitude, 10);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

std::string character_label(int32_t code) {
    std::string label = std::to_string(code);
    if (code >= 0x21 && code <= 0x7E) {
        label += " '";
        label += static_cast<char>(code);
        label += "'";
    }
    return label;
}

} // namespace quilmar::toolkit
