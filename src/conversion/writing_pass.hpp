// The second pass: builds the output's code from the scanning pass's byte
// counts, writes the code tree, then every glyph once more, turned and
// coded with the new code. Each glyph's output offset replaces its input
// offset in the offset table. The turned streams must be the ones the
// scanning pass counted, or the input changed in between and the run ends
// with "Error in the input data!".
#pragma once

#include "conversion/glyph_batches.hpp"
#include "conversion/pass_progress.hpp"
#include "conversion/run_state.hpp"

namespace quilmar {

void run_writing_pass(RunState& state, GlyphBatches& batches, PassProgress& progress);

} // namespace quilmar
