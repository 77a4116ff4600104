// The first pass over the glyphs: proves that every glyph decodes and
// gathers the byte counts of the turned glyphs, both checksums and the
// hash of the turned streams. Nothing is written to the output.
#pragma once

#include "conversion/glyph_batches.hpp"
#include "conversion/pass_progress.hpp"
#include "conversion/run_state.hpp"

namespace quilmar {

void run_scanning_pass(RunState& state, GlyphBatches& batches, PassProgress& progress);

} // namespace quilmar
