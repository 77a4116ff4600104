// The names the tools give the three font types.
#pragma once

#include <optional>
#include <string>

#include "format/font_file.hpp"

namespace quilmar::toolkit {

// One word each, as the text form and JSON write them: "linear", "bezier",
// "scrambled".
const char* font_type_keyword(FontType font_type);
std::optional<FontType> font_type_of_keyword(const std::string& keyword);

// In words: "lines", "cubic Bezier", "cubic Bezier, scrambled records".
const char* font_type_description(FontType font_type);

} // namespace quilmar::toolkit
