#include "driver/glyph_turn.hpp"

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "glyph/symbol_turn.hpp"

namespace quilmar {

// The steps of every glyph: its symbols in one run, then one walk over them
// that checks every point against the input grid, turns it and writes the
// turned stream, with the record's sums when asked for (the scanning pass
// needs them, the writing pass has them already). A glyph that does not
// decode or leaves the grid is refused before anything of it is encoded;
// it ends the run here, in the thread that turns it, and the batches raise
// its report in glyph order. The record that the decoder would build is
// never needed whole.
TurnedGlyph turn_glyph(const GlyphFormat& format, const SymbolTable& symbols, const uint8_t* coded,
                       uint16_t coded_len, int32_t glyph_index, RecordSums sums,
                       TurnBuffers& buffers) {
    constexpr auto capacity = static_cast<uint16_t>(GLYPH_BUFFER_SIZE);
    SymbolReader reader(symbols, coded, coded_len);
    const int32_t symbol_count = reader.next_symbols(buffers.symbols.data(), capacity);
    const TurnedStream turned =
        turn_symbols(format, buffers.symbols.data(), symbol_count, capacity, glyph_index,
                     sums == RecordSums::TAKE, buffers.stream.data());
    // A stream is never empty: even an empty glyph has its terminator. So
    // no length at all means the glyph does not decode or leaves the grid
    // (the encoder's own tests cannot fail on a glyph that gets past this).
    if (turned.stream_len == 0) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    return {turned.stream_len, turned.input_sum, turned.output_sum};
}

} // namespace quilmar
