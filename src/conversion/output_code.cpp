/*
 * Builds the tree first, because the code table and the entries written to the output both come
 * from it.
 */
#include "conversion/output_code.hpp"

namespace quilmar {

void write_output_code(RunState& state) {
    // The byte counts and checksum must already be summed over the scanning pass's threads.
    const int entry_count =
        build_code_tree(state.output_tree, state.byte_counts, state.output_checksum);
    make_codes(state.output_tree, state.code_table, 1, 0);
    for (int i = 0; i < entry_count; ++i) {
        const auto bytes = state.output_tree.entry_bytes(static_cast<size_t>(i));
        state.output.write(bytes.data(), bytes.size());
    }
}

} // namespace quilmar
