// The output's code, built from the scanning pass's counts, with its tree
// written where the writing pass begins.
#pragma once

#include "conversion/run_state.hpp"

namespace quilmar {

void write_output_code(RunState& state);

} // namespace quilmar
