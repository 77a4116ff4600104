#include "conversion/completion.hpp"

#include "conversion/console.hpp"
#include "format/little_endian.hpp"

namespace quilmar {

// Through the descriptor the font was written by: the file is never opened
// by its name again. The entries are put into the file's byte order where
// they are and written from there, so that the end of the run takes no
// fresh memory the size of the table (on a little-endian processor the
// order is already the file's).
void write_offset_table(RunState& state) {
    auto* bytes = reinterpret_cast<uint8_t*>(state.offsets.data());
    for (size_t i = 0; i < state.offsets.size(); ++i) {
        store_le32(bytes + i * sizeof(uint32_t), state.offsets[i]);
    }
    state.output.write_at(OFFSET_TABLE_START, bytes, state.offsets.size() * sizeof(uint32_t));
}

void complete_output(RunState& state) {
    begin_completion(state);
    end_completion(state);
}

void begin_completion(RunState& state) {
    if (state.show_progress) {
        print("\r");
    }
    state.input.close();
    write_offset_table(state);
    state.output.start_finish();
}

void end_completion(RunState& state) {
    state.output.finish();
    // Whatever the console shows up to here reaches it before the commit, so
    // a console that fails ends the run while the output is unchanged.
    flush_console_before_commit();
    state.output.commit();
    if (state.show_progress) {
        print_success(state.output_name);
        if ((state.input_checksum & CHECKSUM_MASK) != state.stored_checksum) {
            print(CHECKSUM_WARNING);
        }
    }
}

} // namespace quilmar
