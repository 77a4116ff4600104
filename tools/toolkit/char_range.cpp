/*
 * Reads a list of codes and ranges in one pass from left to right, each code starting where the
 * text of the one before it ended. An item ends at a comma or at the end of the text. The first
 * fault drops the ranges read so far and returns only a message, so an empty error is the sign of
 * success.
 */
#include "toolkit/char_range.hpp"

#include <optional>

#include "format/shown_name.hpp"
#include "toolkit/character_code.hpp"

namespace quilmar::toolkit {
namespace {

size_t after_blanks(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    return at;
}

std::string syntax_error(std::string_view text) {
    return "\"" + shown_name(std::string(text)) +
           "\" is no character code or range: write 65, 0x41, U+0041, 'A' or A, FIRST-LAST, "
           "or a list such as 65,70-72,'a'";
}

// The code at `at`, blanks skipped on both sides; nothing when none is there.
std::optional<CodeRead> code_at(std::string_view text, size_t at) {
    at = after_blanks(text, at);
    // read_character_code looks at text[at] at once, so the end is caught here: an empty text, or
    // the nothing after the comma in "65,".
    if (at >= text.size()) {
        return std::nullopt;
    }
    std::optional<CodeRead> read = read_character_code(text, at);
    if (read) {
        read->end = after_blanks(text, read->end);
    }
    return read;
}

} // namespace

CharRanges parse_char_ranges(std::string_view text) {
    CharRanges result;
    size_t at = 0;
    for (;;) {
        const size_t item_start = after_blanks(text, at);
        const std::optional<CodeRead> first = code_at(text, at);
        if (!first) {
            return {{}, syntax_error(text)};
        }
        // A code by itself is a range of one: "65" gives 65 to 65.
        CodeRead last = *first;
        // The first code has already taken its own sign, so in "-3--1" only the middle dash
        // separates, and the range runs from -3 to -1.
        if (first->end < text.size() && text[first->end] == '-') {
            const std::optional<CodeRead> second = code_at(text, first->end + 1);
            if (!second) {
                return {{}, syntax_error(text)};
            }
            last = *second;
        }
        if (last.code < first->code) {
            std::string_view item = text.substr(item_start, last.end - item_start);
            // code_at has moved last.end past the blanks after the code; they are cut so that the
            // message quotes the range alone.
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
                item.remove_suffix(1);
            }
            return {{},
                    "the range \"" + shown_name(std::string(item)) +
                        "\" is reversed: its first code comes after its last"};
        }
        result.ranges.push_back(
            {static_cast<int32_t>(first->code), static_cast<int32_t>(last.code)});
        if (last.end == text.size()) {
            return result;
        }
        if (text[last.end] != ',') {
            return {{}, syntax_error(text)};
        }
        at = last.end + 1;
    }
}

CharRanges parse_one_char_range(std::string_view text) {
    CharRanges result = parse_char_ranges(text);
    // A text with a fault keeps its own message. Items are counted as written, so "65,65" is a
    // list too.
    if (result.error.empty() && result.ranges.size() > 1) {
        return {{},
                "\"" + shown_name(std::string(text)) +
                    "\" is a list; this option takes one range, " + CHAR_RANGE_FORMS};
    }
    return result;
}

} // namespace quilmar::toolkit
