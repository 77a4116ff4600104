// Puts the final offset table into the finished output, moves the output
// into place and reports the result. The commit is the dividing line: a
// failure before it leaves the output unchanged, nothing after it can fail.
#pragma once

#include "conversion/run_state.hpp"

namespace quilmar {

// Both steps below, one after the other.
void complete_output(RunState& state);

// The offset table written and the output's sync to the disk started: the
// caller may give back the glyph loop's threads and memory while it runs.
void begin_completion(RunState& state);
// Waits for the sync, commits the output and prints the result.
void end_completion(RunState& state);

// The final offsets over the place kept for them at offset 12 of the open
// output; the entries are left in the file's byte order.
void write_offset_table(RunState& state);

} // namespace quilmar
