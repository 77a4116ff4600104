#include "conversion/glyph_reading.hpp"

#include <algorithm>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {

uint64_t coded_glyph_bytes(const RunState& state) {
    const uint64_t first = state.offsets.front();
    const uint64_t end = std::min<uint64_t>(state.offsets.back(), state.input.size());
    return end > first ? end - first : 0;
}

void seek_first_glyph(RunState& state) {
    state.input.seek(state.offsets[0]);
}

// The length comes from the offset table, which only start-up checked as a
// whole; each glyph's own length is tested here, before anything is read.
uint16_t read_coded_glyph(RunState& state, int32_t glyph_index, uint8_t* coded) {
    const int16_t length = coded_length(state.offsets, glyph_index);
    if (length > static_cast<int32_t>(GLYPH_BUFFER_SIZE)) {
        fatal_error(msg::DATA_TOO_LONG, QUILMAR, __LINE__);
    }
    if (length < 0) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    const auto coded_len = static_cast<uint16_t>(length);
    state.input.read_exact(coded, coded_len);
    return coded_len;
}

} // namespace quilmar
