/*
 * Reads coded glyphs one after the other and decodes each into the state's record buffer. No read
 * seeks, so glyphs must be asked for in index order after one seek to the first.
 */
#include "driver/glyph_reading.hpp"

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "glyph/decoder.hpp"
#include "glyph/grid_check.hpp"
#include "glyph/symbol_reader.hpp"

namespace quilmar {

void seek_first_glyph(RunState& state) {
    state.input.seek(state.offsets[0]);
}

int32_t read_and_decode_glyph(RunState& state, int32_t glyph_index) {
    const int16_t length = coded_length(state.offsets, glyph_index);
    if (length > static_cast<int32_t>(GLYPH_BUFFER_SIZE)) {
        fatal_error(msg::DATA_TOO_LONG, QUILMAR, __LINE__);
    }
    // Tested before the cast below, which would turn a length of -1 into 65535.
    if (length < 0) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    const auto coded_len = static_cast<uint16_t>(length);
    state.input.read_exact(state.stream_buf.data(), coded_len);
    const int32_t record_len =
        decode_glyph(state.format.grid_width, state.format.grid_height, state.input_symbols,
                     state.stream_buf.data(), state.record_buf.data(), coded_len,
                     static_cast<uint16_t>(GLYPH_BUFFER_SIZE), glyph_index, state.format.font_type);
    // A record length of 0 counts as a failed decode, so it is never returned as a length.
    if (record_len == 0 ||
        !record_fits_grid(state.format, state.record_buf.data(), record_len, glyph_index)) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    return record_len;
}

} // namespace quilmar
