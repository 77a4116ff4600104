// Puts the final offset table into the finished output, moves the output
// into place and reports the result.
#pragma once

#include "driver/run_state.hpp"

namespace quilmar {

void complete_output(RunState& state);

// The final offsets over the zeros at offset 12 of the open output.
void write_offset_table(RunState& state);

} // namespace quilmar
