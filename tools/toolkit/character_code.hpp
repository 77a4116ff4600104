// Character codes as people write them: decimal (65, -3), hexadecimal
// (0x41) or a character in single quotes ('A', UTF-8 beyond ASCII).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quilmar::toolkit {

// The code the text names, or nothing when it is none of the three forms.
// The value is not limited to the signed 16-bit codes a font can hold.
std::optional<long> parse_character_code(const std::string& text);

// "65 'A'" for the printable ASCII characters other than the space, "10"
// for every other code.
std::string character_label(int32_t code);

} // namespace quilmar::toolkit
