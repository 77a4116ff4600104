// Character codes as people write them: decimal (65, -3), hexadecimal
// (0x41), a Unicode code point (U+0041), a character in single quotes
// ('A', UTF-8 beyond ASCII) or the character itself (A, é).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quilmar::toolkit {

// No form names a code past the last Unicode code point, or below its
// negative.
inline constexpr long LARGEST_CHARACTER_CODE = 0x10FFFF;

struct CodeRead {
    long code = 0;
    size_t end = 0; // where the code's text ends
};

// The code whose text begins at `at` (before the end of `text`), or nothing
// when none does. A character written as itself is one UTF-8 character
// other than an ASCII digit, control or space, and other than the list's
// own marks: '-', ',' and the quote, which are written quoted ('-').
std::optional<CodeRead> read_character_code(std::string_view text, size_t at);

// The code that the whole text names, or nothing when it is none of the
// forms. The value is not limited to the signed 16-bit codes a font holds.
std::optional<long> parse_character_code(std::string_view text);

// "65 'A'" and "233 'é'" for a character that prints as itself; "32" and
// "10" for the space and the ASCII controls, whose number is their name;
// "133 U+0085" for the other characters that do not print (the C1
// controls, surrogate halves); the number alone for codes no character has.
std::string character_label(int32_t code);

} // namespace quilmar::toolkit
