// From the command line to an output that holds the new font's frame.
#pragma once

#include <string>
#include <vector>

#include "conversion/run_state.hpp"

namespace quilmar {

// Takes the two names, reads and checks the input's frame, asks before an
// existing output is replaced, creates the output, prints the summary,
// writes the output's header and the place of its offset table, and has the
// room of a large output made while the run goes on.
void start_up(RunState& state, const std::vector<std::string>& args);

// The steps of the start-up, for callers without the dialogue.
FontHeader read_header(InputFile& input); // signature and header, checked
bool name_exists(const std::string& name);
void allocate_offset_table(RunState& state);
void read_offset_table(RunState& state);
void read_code_tree(RunState& state);     // and its symbol table
void write_output_frame(RunState& state); // header and the offset table's place

} // namespace quilmar
