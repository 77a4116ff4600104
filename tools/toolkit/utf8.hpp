// UTF-8, strictly: each character in its shortest form, no surrogate
// halves (U+D800 to U+DFFF), nothing above U+10FFFF, no sequence cut short
// and no continuation byte on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quilmar::toolkit {

struct Utf8Character {
    bool valid = false;
    char32_t code = 0; // when valid
    // The bytes of the character; when not valid, those that begin a
    // sequence which no character continues (at least one).
    size_t length = 0;
};

// The character that starts at byte `at` of `text`, which must be before
// its end.
Utf8Character decode_utf8(std::string_view text, size_t at);

// The bytes of one character, a code point that is no surrogate half.
std::string encode_utf8(char32_t code);

} // namespace quilmar::toolkit
