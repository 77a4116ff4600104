// A count with its noun in the number the count asks for: "1 glyph",
// "0 glyphs", "2 glyphs".
#pragma once

#include <cstdint>
#include <string>

namespace quilmar::toolkit {

inline std::string counted(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace quilmar::toolkit
