#include "driver/glyph_turn.hpp"

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "glyph/byte_sum.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/rotation.hpp"

namespace quilmar {

// The steps of every glyph, each one walk over the record: decode, turn
// (the walk that measures the box for the turn also checks every point
// against the input grid, so that a glyph outside it is refused before it
// is encoded) and encode. The checksums, of the record as decoded and as
// turned, are taken only when asked for: the scanning pass needs them, the
// writing pass has them already. A bad glyph ends the run here, in the
// thread that turns it; the batches raise its report in glyph order.
TurnedGlyph turn_glyph(const GlyphFormat& format, const SymbolTable& symbols, const uint8_t* coded,
                       uint16_t coded_len, int32_t glyph_index, RecordSums sums,
                       TurnBuffers& buffers) {
    uint8_t* const record = buffers.record.data();
    const int32_t record_len =
        decode_glyph(format.grid_width, format.grid_height, symbols, coded, record, coded_len,
                     static_cast<uint16_t>(GLYPH_BUFFER_SIZE), glyph_index, format.font_type);
    const bool take_sums = sums == RecordSums::TAKE;
    TurnedGlyph turned;
    turned.input_sum = take_sums ? byte_sum(record, record_len) : 0;
    if (record_len == 0 || !rotate_glyph_in_grid(format, record, glyph_index)) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    turned.output_sum = take_sums ? byte_sum(record, record_len) : 0;
    turned.stream_len =
        encode_glyph(format, record_len, record, buffers.stream.data(), glyph_index);
    return turned;
}

} // namespace quilmar
