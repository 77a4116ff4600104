#include "conversion/batch_conversion.hpp"

#include <cerrno>
#include <cstdio>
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

// The input's frame, read in the order of the conversion's start-up; the
// existing output is refused where the conversion would ask about it, and
// the output, named or not, is created where the start-up creates it.
void start_turn(RunState& state, const BatchConversion& job, int turn) {
    state.header = read_header(state.input);
    state.format =
        GlyphFormat{state.header.font_type, state.header.grid_width, state.header.grid_height};
    if (turn == 1 && !job.replace_existing && name_exists(state.output_name)) {
        throw OutputExists();
    }
    if (turn == job.turns) {
        state.output.create(state.output_name);
    } else {
        state.output.create_unnamed();
    }
    allocate_offset_table(state);
    read_offset_table(state);
    read_code_tree(state);
    write_output_frame(state);
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool run_turns(const BatchConversion& job) {
    std::unique_ptr<std::FILE, CloseFile> carried; // the font between two turns
    bool checksums_agree = true;
    for (int turn = 1; turn <= job.turns; ++turn) {
        auto state = std::make_unique<RunState>();
        state->input_name = job.input_name;
        state->output_name = job.output_name;
        state->show_progress = job.show_progress;
        if (turn == 1) {
            if (!state->input.open(state->input_name)) {
                fatal_file_error(msg::CANNOT_OPEN_INPUT, QUILMAR, __LINE__, state->input_name,
                                 errno);
            }
        } else {
            state->input.adopt(carried.release());
        }
        start_turn(*state, job, turn);
        GlyphBatches batches(*state);
        ConsoleProgress console;
        SilentProgress silent;
        PassProgress& progress = job.show_progress ? static_cast<PassProgress&>(console) : silent;
        run_scanning_pass(*state, batches, progress);
        run_writing_pass(*state, batches, progress);
        if (turn == job.turns) {
            complete_output(*state);
        } else {
            write_offset_table(*state);
            carried.reset(state->output.release());
        }
        if (turn == 1) {
            checksums_agree = (state->input_checksum & CHECKSUM_MASK) == state->stored_checksum;
        }
    }
    return checksums_agree;
}

} // namespace

// As in the conversion, an allocation that fails ends the run once
// everything it held is given back.
bool run_batch_conversion(const BatchConversion& job) {
    try {
        return run_turns(job);
    } catch (const std::bad_alloc&) {
        fatal_error(msg::MEMORY_ALLOCATION, QUILMAR, __LINE__);
    }
}

} // namespace quilmar
