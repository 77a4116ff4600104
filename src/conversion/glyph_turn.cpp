#include "conversion/glyph_turn.hpp"

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "glyph/turn_fused.hpp"

namespace quilmar {

// A glyph's symbols are read up to what a record may hold.
constexpr auto CAPACITY = static_cast<uint16_t>(GLYPH_BUFFER_SIZE);

// The steps of every glyph: its symbols in one run, then one walk over them
// that checks every point against the input grid, turns it and writes the
// turned stream, with the record's sums when asked for (the scanning pass
// needs them, the writing pass has them already). A glyph that does not
// decode, leaves the grid or cannot be written turned (a scrambled polygon
// that would close on its first turned point) is refused before anything
// of it is encoded; it ends the run here, in the thread that turns it, and
// the batches raise its report in glyph order. The record that the decoder
// would build is never needed whole.
TurnedGlyph turn_glyph(const GlyphFormat& format, const TurnSteps& steps, int32_t glyph_index,
                       RecordSums sums, GlyphRoom& room) {
    const TurnedStream turned =
        turn_symbols(format, steps, room.symbols.data(), room.symbol_count, CAPACITY, glyph_index,
                     sums == RecordSums::TAKE, room.stream.data());

    // A stream is never empty: even an empty glyph has its terminator. So
    // no length at all means the glyph does not decode, leaves the grid or
    // cannot be turned (the encoder's own tests cannot fail on a glyph that
    // gets past this).
    if (turned.stream_len == 0) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    return {turned.stream_len, turned.input_sum, turned.output_sum};
}

void decode_glyphs(const SymbolTable& table, const uint8_t* coded, uint16_t coded_len,
                   const uint8_t* second_coded, uint16_t second_coded_len, TurnBuffers& buffers) {
    GlyphRoom& first = buffers.rooms[0];
    SymbolReader reader(table, coded, coded_len);
    if (second_coded == nullptr) {
        first.symbol_count = reader.next_symbols(first.symbols.data(), CAPACITY);
        return;
    }
    GlyphRoom& second = buffers.rooms[1];
    SymbolReader second_reader(table, second_coded, second_coded_len);
    const SymbolCounts counts = next_symbols_of_two(reader, first.symbols.data(), CAPACITY,
                                                    second_reader, second.symbols.data(), CAPACITY);
    first.symbol_count = counts.first;
    second.symbol_count = counts.second;
}

} // namespace quilmar
