#include "conversion/conversion.hpp"

#include <memory>
#include <new>
#include <utility>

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

FinishedConversion::FinishedConversion() = default;
FinishedConversion::FinishedConversion(std::unique_ptr<RunState> state,
                                       std::unique_ptr<GlyphBatches> batches)
    : state_(std::move(state)), batches_(std::move(batches)) {}
FinishedConversion::FinishedConversion(FinishedConversion&&) noexcept = default;
FinishedConversion& FinishedConversion::operator=(FinishedConversion&&) noexcept = default;
FinishedConversion::~FinishedConversion() = default;

namespace {

// The glyph loop's threads and buffers, and the streams kept for the
// writing pass, are given back while the output is synced to the disk, not
// after the commit. An output held in memory has no disk to wait for: a run
// of many threads then commits at once, with its threads asleep, and hands
// them over, with all it holds, to the caller.
FinishedConversion convert(const std::vector<std::string>& args) {
    auto state = std::make_unique<RunState>();
    start_up(*state, args);
    ConsoleProgress progress;
    auto batches = std::make_unique<GlyphBatches>(*state);
    run_scanning_pass(*state, *batches, progress);
    run_writing_pass(*state, *batches, progress);
    if (batches->threads() > 1 && state->output.held_in_memory()) {
        complete_output(*state);
        return {std::move(state), std::move(batches)};
    }
    begin_completion(*state);
    batches.reset();
    state->kept_streams.release();
    end_completion(*state);
    return {};
}

} // namespace

// An allocation that fails ends the run once everything the run held is
// given back, its temporary output removed; nothing after the commit
// allocates, so the report always leaves the output as it was.
FinishedConversion run_conversion(const std::vector<std::string>& args) {
    try {
        return convert(args);
    } catch (const std::bad_alloc&) {
        fatal_error(msg::MEMORY_ALLOCATION, QUILMAR, __LINE__);
    }
}

} // namespace quilmar
