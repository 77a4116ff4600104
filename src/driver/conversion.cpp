/*
 * Runs one conversion from start to end over a single shared state: start-up, scanning pass,
 * writing pass, completion.
 */
#include "driver/conversion.hpp"

#include <memory>

#include "driver/completion.hpp"
#include "driver/glyph_batches.hpp"
#include "driver/pass_progress.hpp"
#include "driver/run_state.hpp"
#include "driver/scanning_pass.hpp"
#include "driver/startup.hpp"
#include "driver/writing_pass.hpp"

namespace quilmar {

void run_conversion(const std::vector<std::string>& args) {
    auto state = std::make_unique<RunState>();
    start_up(*state, args);
    // Made only after start-up, since the thread count and batch sizes come from the offset table
    // and glyph count.
    GlyphBatches batches(*state);
    ConsoleProgress progress;
    run_scanning_pass(*state, batches, progress);
    run_writing_pass(*state, batches, progress);
    complete_output(*state);
}

} // namespace quilmar
