// Puts the final offset table into the finished output, moves the output
// into place and reports the result. The commit is the dividing line: a
// failure before it leaves the output unchanged, nothing after it can fail.
#pragma once

#include "conversion/run_state.hpp"

namespace quilmar {

void complete_output(RunState& state);

// The final offsets over the zeros at offset 12 of the open output.
void write_offset_table(RunState& state);

} // namespace quilmar
