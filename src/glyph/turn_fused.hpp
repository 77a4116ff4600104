// A glyph's decoded symbols straight to its turned stream, in one walk:
// the fused form of the stepwise turn (turn_stepwise.hpp).
//
// Decoding builds the record, the turn rewrites it and the encoder writes
// it back as a stream; the conversion needs only the stream at the end and
// the sums of the record's bytes before and after the turn. Inside the grid
// a turn moves every point by the same map, so the step between two turned
// points follows from the step between the points themselves: the walk
// writes each such step as it decodes the points, and only the points
// given absolutely (the first of a contour, a move, the glyph's first
// point) wait for the glyph's box, to be filled in once the walk is done.
// The record itself is never built.
//
// The answer is exactly that of decode_glyph, turn_record_checked and
// encode_glyph in turn: the same stream, the same sums, and a refusal for
// exactly the glyphs that do not decode, leave the grid or cannot be
// turned (a scrambled glyph whose opening polygon would close on its first
// turned point). A glyph inside the grid stays inside the output grid when
// turned, so the encoder's own tests never fail on a glyph that gets this
// far.
#pragma once

#include <array>
#include <cstdint>

#include "format/glyph_forms.hpp"

namespace quilmar {

struct TurnedStream {
    int32_t stream_len = 0;  // 0: the glyph does not decode, leaves the grid or cannot turn
    uint32_t input_sum = 0;  // of the decoded record's bytes, when asked for
    uint32_t output_sum = 0; // of the turned record's bytes, when asked for
    // Sixteen bytes in all, so that the result comes back in two registers
    // whole and is not stored and loaded again piece by piece.
    uint32_t unused = 0;
};

// The turned stream's step for every step byte of the input, made once for
// a font. Between two points inside the grid a step of dy along the
// input's y becomes a step of dy mod H along the turned x, and a step of dx
// along its x one of -dx mod W along the turned y; so the turned steps
// need no point at all.
class TurnSteps {
  public:
    TurnSteps() = default;
    explicit TurnSteps(const GlyphFormat& format);

    // The turned x step for input y step dy at [Y_STEPS + dy], the turned y
    // step for input x step dx at [dx]: one table, so that one register
    // holds it. Each is a 16-bit word that holds its step where the turned
    // pair's byte lies when the pair is read as one word, and 0 in the
    // other byte: the two words of a pair together are the turned pair.
    static constexpr size_t Y_STEPS = 256;
    const uint16_t* table() const { return steps_.data(); }

  private:
    std::array<uint16_t, 2 * 256> steps_{};
};

// The instructions the walk is built with: those of every processor of
// the family, or the three-operand forms of the same lane operations where
// the processor has them. Both give the same answer.
enum class TurnInstructions { BASELINE, AVX2 };

// The fastest of them on this processor: what turn_symbols uses.
TurnInstructions fastest_turn_instructions();

// `symbols` are the glyph's symbols as the symbol reader gives them, up to
// `capacity` (the room a decoded record may take); the stream goes to
// `stream`, which has room for symbol_count bytes. `steps` are the
// format's.
TurnedStream turn_symbols(const GlyphFormat& format, const TurnSteps& steps, const uint8_t* symbols,
                          int32_t symbol_count, uint16_t capacity, int32_t glyph_index,
                          bool take_sums, uint8_t* stream);

// The same with the instructions given, the baseline's where the processor
// lacks them.
TurnedStream turn_symbols_with(TurnInstructions instructions, const GlyphFormat& format,
                               const TurnSteps& steps, const uint8_t* symbols, int32_t symbol_count,
                               uint16_t capacity, int32_t glyph_index, bool take_sums,
                               uint8_t* stream);

} // namespace quilmar
