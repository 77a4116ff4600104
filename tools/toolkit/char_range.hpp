// Ranges of character codes as a user writes them, the one syntax of every
// command's codes and --chars: a code in any form that character_code
// reads (65, 0x41, U+0041, 'A' or A), a range FIRST-LAST of two of them
// ("32-126", "'a'-'z'"), and a list of both separated by commas
// ("65,70-72,'a'"). Blanks around the codes, dashes and commas are
// allowed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quilmar::toolkit {

struct CharRange {
    int32_t first = 0;
    int32_t last = 0;
};

// The ranges in the order written, or the reason the text is none: a code
// that none of the forms reads, a mark out of place, or a range that runs
// backwards ("the range \"126-32\" is reversed ...").
struct CharRanges {
    std::vector<CharRange> ranges;
    std::string error; // empty when the text is good
};

CharRanges parse_char_ranges(std::string_view text);

// The same for an option that takes one range, not a list: a list is
// refused with a reason that says so.
CharRanges parse_one_char_range(std::string_view text);

// How the forms are written, for help texts.
inline constexpr const char* CHAR_RANGE_FORMS =
    "a code (65, 0x41, U+0041, 'A' or A) or a range FIRST-LAST of two (32-126)";

} // namespace quilmar::toolkit
