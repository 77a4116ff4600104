// A range of character codes as a user writes it: "32-126", "0x30-0x39",
// or a single code such as "65".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quilmar::toolkit {

struct CharRange {
    int32_t first = 0;
    int32_t last = 0;
};

// Each code written as a character code is (decimal, 0x hexadecimal or a
// quoted character), not negative; the range must not run backwards.
// Nothing for any other text.
std::optional<CharRange> parse_char_range(const std::string& text);

} // namespace quilmar::toolkit
