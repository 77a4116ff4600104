// Puts the final offset table into the finished output, moves the output
// into place and reports the result.
#pragma once

#include "driver/run_state.hpp"

namespace quilmar {

void complete_output(RunState& state);

} // namespace quilmar
