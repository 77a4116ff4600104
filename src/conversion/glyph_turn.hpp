// The middle of a glyph's road, the same in both passes and independent of
// every other glyph: decode, check against the grid, turn and encode. It
// touches no file and no shared state, so any thread may turn any glyph.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/glyph_forms.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/turn_fused.hpp"

namespace quilmar {

using GlyphBuffer = std::array<uint8_t, GLYPH_BUFFER_SIZE>;

// One glyph's working room. The turn reads symbol i just after writing
// stream byte i - 2; were the two buffers a multiple of 4 KiB apart, the
// processor would take each such read for one of the store it follows and
// hold it back, so the stream starts a few cache lines further on. The
// buffers are not cleared: what comes of a glyph depends only on the bytes
// it writes there, whatever an earlier glyph left behind, and a small
// font's run touches only the pages its glyphs use.
struct GlyphRoom {
    GlyphBuffer symbols; // the decoded symbols
    int32_t symbol_count = 0;
    std::array<uint8_t, 320> apart;
    GlyphBuffer stream; // the turned stream
};

// One thread's working room: two glyphs are decoded side by side.
struct TurnBuffers {
    GlyphRoom rooms[2];
};

struct TurnedGlyph {
    int32_t stream_len = 0;
    uint32_t input_sum = 0;  // of the decoded record's bytes, when asked for
    uint32_t output_sum = 0; // of the turned record's bytes, when asked for
};

enum class RecordSums { SKIP, TAKE };

// A glyph's symbols are read up to what a record may hold.
inline constexpr auto GLYPH_CAPACITY = static_cast<uint16_t>(GLYPH_BUFFER_SIZE);

// The symbols of one glyph, or of two side by side, into the rooms; a
// second glyph of nullptr is none. Decoding cannot fail: a glyph whose
// bytes end early just has fewer symbols. Inline: the glyph loop decodes
// every glyph through it.
inline void decode_glyphs(const SymbolTable& table, const uint8_t* coded, uint16_t coded_len,
                          const uint8_t* second_coded, uint16_t second_coded_len,
                          TurnBuffers& buffers) {
    GlyphRoom& first = buffers.rooms[0];
    SymbolReader reader(table, coded, coded_len);
    if (second_coded == nullptr) {
        first.symbol_count = reader.next_symbols(first.symbols.data(), GLYPH_CAPACITY);
        return;
    }
    GlyphRoom& second = buffers.rooms[1];
    SymbolReader second_reader(table, second_coded, second_coded_len);
    const SymbolCounts counts =
        next_symbols_of_two(reader, first.symbols.data(), GLYPH_CAPACITY, second_reader,
                            second.symbols.data(), GLYPH_CAPACITY);
    first.symbol_count = counts.first;
    second.symbol_count = counts.second;
}

// Ends the run with "Error in the input data!" for a glyph that does not
// turn.
[[noreturn]] void refuse_unturned_glyph();

// Glyph k's decoded symbols to its turned stream at `stream`, which has
// room for room.symbol_count bytes: one walk over them that checks every
// point against the input grid, turns it and writes the turned stream,
// with the record's sums when asked for (the scanning pass needs them, the
// writing pass has them already). A glyph that does not decode, leaves the
// grid or cannot be written turned (a scrambled polygon that would close
// on its first turned point) is refused before anything of it is encoded;
// it ends the run with "Error in the input data!" here, in the thread that
// turns it, and the batches raise its report in glyph order. The record
// that the decoder would build is never needed whole. Inline: both passes
// turn every glyph through it.
inline TurnedGlyph turn_glyph(const GlyphFormat& format, const TurnSteps& steps,
                              int32_t glyph_index, RecordSums sums, const GlyphRoom& room,
                              uint8_t* stream) {
    const TurnedStream turned =
        turn_symbols(format, steps, room.symbols.data(), room.symbol_count, GLYPH_CAPACITY,
                     glyph_index, sums == RecordSums::TAKE, stream);
    // A stream is never empty: even an empty glyph has its terminator. So
    // no length at all means the glyph does not decode, leaves the grid or
    // cannot be turned (the encoder's own tests cannot fail on a glyph that
    // gets past this).
    if (turned.stream_len == 0) {
        refuse_unturned_glyph();
    }
    return {turned.stream_len, turned.input_sum, turned.output_sum};
}

// The same into room.stream.
inline TurnedGlyph turn_glyph(const GlyphFormat& format, const TurnSteps& steps,
                              int32_t glyph_index, RecordSums sums, GlyphRoom& room) {
    return turn_glyph(format, steps, glyph_index, sums, room, room.stream.data());
}

// Whether a stream turned at `stream` from the symbols at `symbols` would
// have the turn's reads of symbols taken for the stores just before them:
// the processor compares the low twelve bits of the addresses first, so a
// stream that starts at most a few cache lines past the symbols, modulo
// 4 KiB, holds each such read back (GlyphRoom keeps its own two apart).
inline bool stores_shadow_symbols(const uint8_t* stream, const uint8_t* symbols) {
    constexpr uintptr_t PAGE = 4096;
    constexpr uintptr_t SHADOW = sizeof(GlyphRoom::apart);
    static_assert((offsetof(GlyphRoom, stream) - offsetof(GlyphRoom, symbols)) % PAGE >= SHADOW);
    const uintptr_t apart =
        (reinterpret_cast<uintptr_t>(stream) - reinterpret_cast<uintptr_t>(symbols)) % PAGE;
    return apart < SHADOW;
}

} // namespace quilmar
