#include "toolkit/char_range.hpp"

#include <cctype>

namespace quilmar::toolkit {
namespace {

// Codes beyond this are no character codes of any font.
constexpr int32_t LARGEST_CODE = 0x10FFFF;

std::optional<int32_t> parse_code(const std::string& text) {
    int base = 10;
    size_t at = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    }
    if (at == text.size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        int digit = 0;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c)) {
            digit = std::tolower(c) - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > LARGEST_CODE) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::optional<CharRange> parse_char_range(const std::string& text) {
    const size_t dash = text.find('-');
    const auto first = parse_code(text.substr(0, dash));
    const auto last = dash == std::string::npos ? first : parse_code(text.substr(dash + 1));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    return CharRange{*first, *last};
}

} // namespace quilmar::toolkit
