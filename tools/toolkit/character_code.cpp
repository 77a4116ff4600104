#include "toolkit/character_code.hpp"

#include <cctype>

namespace quilmar::toolkit {
namespace {

constexpr long LARGEST_CODE_POINT = 0x10FFFF;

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
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    long value = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0x80) {
        return std::nullopt;
    }
    if (text.size() != length) {
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    return value <= LARGEST_CODE_POINT ? std::optional<long>(value) : std::nullopt;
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
