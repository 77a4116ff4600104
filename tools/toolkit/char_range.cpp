#include "toolkit/char_range.hpp"

#include "toolkit/character_code.hpp"

namespace quilmar::toolkit {
namespace {

// Codes beyond this are no character codes of any font.
constexpr int32_t LARGEST_CODE = 0x10FFFF;

std::optional<int32_t> parse_code(const std::string& text) {
    const std::optional<long> code = parse_character_code(text);
    if (!code || *code < 0 || *code > LARGEST_CODE) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*code);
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
