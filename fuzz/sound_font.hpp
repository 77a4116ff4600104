// What the check says of a font that is sound: nothing, or only that a
// glyph cannot be turned (a valid glyph that no turned font can hold).
#pragma once

#include <string>

#include "toolkit/font_check.hpp"

namespace fuzz {

inline bool is_sound(const quilmar::toolkit::FontCheck& found) {
    for (const quilmar::toolkit::FontProblem& problem : found.problems) {
        if (problem.text.rfind("cannot be turned: ", 0) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace fuzz
