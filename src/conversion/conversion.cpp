#include "conversion/conversion.hpp"

#include <memory>
#include <new>

#include "conversion/completion.hpp"
#include "conversion/glyph_batches.hpp"
#include "conversion/pass_progress.hpp"
#include "conversion/run_state.hpp"
#include "conversion/scanning_pass.hpp"
#include "conversion/startup.hpp"
#include "conversion/writing_pass.hpp"
#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {

namespace {

// The glyph loop's threads and buffers, and the streams kept for the
// writing pass, are given back while the output is synced to the disk, not
// after the commit.
void convert(const std::vector<std::string>& args) {
    auto state = std::make_unique<RunState>();
    start_up(*state, args);
    ConsoleProgress progress;
    {
        GlyphBatches batches(*state);
        run_scanning_pass(*state, batches, progress);
        run_writing_pass(*state, batches, progress);
        begin_completion(*state);
    }
    state->kept_streams.release();
    end_completion(*state);
}

} // namespace

// An allocation that fails ends the run once everything the run held is
// given back, its temporary output removed; nothing after the commit
// allocates, so the report always leaves the output as it was.
void run_conversion(const std::vector<std::string>& args) {
    try {
        convert(args);
    } catch (const std::bad_alloc&) {
        fatal_error(msg::MEMORY_ALLOCATION, QUILMAR, __LINE__);
    }
}

} // namespace quilmar
