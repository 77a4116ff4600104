/*
 * Takes the glyphs in order through decoding, turning and encoding, summing each record before and
 * after the turn and counting the encoded bytes. The writing pass builds its code from these
 * counts.
 */
#include "driver/scanning_pass.hpp"

#include "driver/console.hpp"
#include "driver/glyph_reading.hpp"
#include "glyph/encoder.hpp"
#include "glyph/rotation.hpp"

namespace quilmar {
namespace {

// The sum wraps modulo 2^32; bytes 200 and 100 give 300.
uint32_t byte_sum(const GlyphBuffer& buffer, int32_t n) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum += buffer[static_cast<size_t>(i)];
    }
    return sum;
}

} // namespace

void run_scanning_pass(RunState& state) {
    seek_first_glyph(state);
    state.output_checksum = 0;
    state.input_checksum = 0;
    if (state.show_progress) {
        print(SCANNING_TITLE);
    }
    state.byte_counts.fill(0);

    for (int32_t k = 0; k < state.header.glyph_count(); ++k) {
        if (state.show_progress) {
            print_progress(state.header.first_char + k);
        }
        const int32_t record_len = read_and_decode_glyph(state, k);
        // Has to come before rotate_glyph, which turns the record in the same buffer.
        state.input_checksum += byte_sum(state.record_buf, record_len);
        rotate_glyph(state.format, state.record_buf.data(), k);
        state.output_checksum += byte_sum(state.record_buf, record_len);
        // The new stream overwrites the coded bytes just read, which decoding has finished with.
        const int32_t stream_len = encode_glyph(state.format, record_len, state.record_buf.data(),
                                                state.stream_buf.data(), k);
        for (int32_t i = 0; i < stream_len; ++i) {
            ++state.byte_counts[state.stream_buf[static_cast<size_t>(i)]];
        }
    }
}

} // namespace quilmar
