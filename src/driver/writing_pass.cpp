#include "driver/writing_pass.hpp"

#include "driver/console.hpp"
#include "driver/glyph_reading.hpp"
#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "glyph/encoder.hpp"
#include "glyph/rotation.hpp"
#include "huffman/bit_writer.hpp"

namespace quilmar {
namespace {

void write_code_tree(RunState& state) {
    const int entry_count =
        build_code_tree(state.output_tree, state.byte_counts, state.output_checksum);
    make_codes(state.output_tree, state.code_table, 1, 0);
    for (int i = 0; i < entry_count; ++i) {
        const auto bytes = state.output_tree.entry_bytes(static_cast<size_t>(i));
        state.output.write(bytes.data(), bytes.size());
    }
}

// The glyph's size in bytes once coded. A byte without a code, or a size
// that no reader accepts, means the input changed since it was scanned or
// the glyph cannot be carried; either ends the run before it is written.
uint32_t coded_size(const RunState& state, int32_t stream_len) {
    uint32_t glyph_bits = 0;
    for (int32_t i = 0; i < stream_len; ++i) {
        const auto& code = state.code_table[state.stream_buf[static_cast<size_t>(i)]];
        if (code.empty()) {
            fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
        }
        glyph_bits += code[0];
    }
    const uint32_t size = (glyph_bits + 7) / 8;
    if (size > GLYPH_BUFFER_SIZE) {
        fatal_error(msg::DATA_TOO_LONG, QUILMAR, __LINE__);
    }
    return size;
}

void write_glyph_codes(RunState& state, BitWriter& writer, int32_t stream_len) {
    writer.put_bits(nullptr, 0, BITS_RESET);
    for (int32_t i = 0; i < stream_len; ++i) {
        const auto& code = state.code_table[state.stream_buf[static_cast<size_t>(i)]];
        writer.put_bits(code.data() + 1, code[0], BITS_WRITE);
    }
    writer.put_bits(nullptr, 0, BITS_FLUSH);
}

} // namespace

void run_writing_pass(RunState& state) {
    write_code_tree(state);
    uint32_t out_offset = state.output.position();
    seek_first_glyph(state);
    if (state.show_progress) {
        print(PROCESSING_TITLE);
    }

    BitWriter writer(state.output);
    const int32_t glyph_count = state.header.glyph_count();
    for (int32_t k = 0; k < glyph_count; ++k) {
        if (state.show_progress) {
            print_progress(state.header.first_char + k);
        }
        const int32_t record_len = read_and_decode_glyph(state, k);
        rotate_glyph(state.format, state.record_buf.data(), k);
        const int32_t stream_len = encode_glyph(state.format, record_len, state.record_buf.data(),
                                                state.stream_buf.data(), k);
        const uint32_t size = coded_size(state, stream_len);
        state.offsets[static_cast<size_t>(k)] = out_offset;
        write_glyph_codes(state, writer, stream_len);
        out_offset += size;
    }
    state.offsets[static_cast<size_t>(glyph_count)] = out_offset;
}

} // namespace quilmar
