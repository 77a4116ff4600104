// The first pass over the glyphs: proves that every glyph decodes and
// gathers the byte counts of the turned glyphs and both checksums. Nothing
// is written to the output.
#pragma once

#include "driver/run_state.hpp"

namespace quilmar {

void run_scanning_pass(RunState& state);

} // namespace quilmar
