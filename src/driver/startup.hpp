// From the command line to an output that holds the new font's frame.
#pragma once

#include <string>
#include <vector>

#include "driver/run_state.hpp"

namespace quilmar {

// Takes the two names, reads and checks the input's frame, asks before an
// existing output is replaced, creates the output, prints the summary and
// writes the output's header and an offset table of zeros.
void start_up(RunState& state, const std::vector<std::string>& args);

} // namespace quilmar
