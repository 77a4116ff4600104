// The second pass: builds the output's code from the scanning pass's byte
// counts, writes the code tree, then every glyph once more, turned and
// coded with the new code. Each glyph's output offset replaces its input
// offset in the offset table.
#pragma once

#include "driver/run_state.hpp"

namespace quilmar {

void run_writing_pass(RunState& state);

} // namespace quilmar
