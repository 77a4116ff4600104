/*
 * Raises the fatal report for turn_glyph when a turned stream comes back with length zero.
 */
#include "conversion/glyph_turn.hpp"

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {

void refuse_unturned_glyph() {
    fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
}

} // namespace quilmar
