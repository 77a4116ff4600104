#include "driver/glyph_turn.hpp"

#include <numeric>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/rotation.hpp"

namespace quilmar {
namespace {

// Bytes summed in 32 bits, wrapping as the checksums do.
uint32_t byte_sum(const uint8_t* bytes, int32_t n) {
    return std::accumulate(bytes, bytes + n, uint32_t{0});
}

} // namespace

TurnedGlyph turn_glyph(const GlyphFormat& format, const SymbolTable& symbols, const uint8_t* coded,
                       uint16_t coded_len, int32_t glyph_index, RecordSums sums,
                       TurnBuffers& buffers) {
    uint8_t* const record = buffers.record.data();
    const int32_t record_len =
        decode_glyph(format.grid_width, format.grid_height, symbols, coded, record, coded_len,
                     static_cast<uint16_t>(GLYPH_BUFFER_SIZE), glyph_index, format.font_type);
    TurnedGlyph turned{.input_sum = sums == RecordSums::TAKE ? byte_sum(record, record_len) : 0};
    if (record_len == 0 || !rotate_glyph_in_grid(format, record, glyph_index)) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    turned.output_sum = sums == RecordSums::TAKE ? byte_sum(record, record_len) : 0;
    turned.stream_len =
        encode_glyph(format, record_len, record, buffers.stream.data(), glyph_index);
    return turned;
}

} // namespace quilmar
