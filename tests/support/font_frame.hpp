// A font's frame read into a run's state, as a conversion's start-up reads
// it, for tests that run the glyph loop on their own.
#pragma once

#include <string>

#include "conversion/run_state.hpp"

namespace quilmar::test {

// Opens the font and reads its header, offset table and code tree; false
// when it cannot be opened. A frame that is not sound raises the
// conversion's own report.
bool read_font_frame(RunState& state, const std::string& name);

} // namespace quilmar::test
