// The middle of a glyph's road, the same in both passes and independent of
// every other glyph: decode, check against the grid, turn and encode. It
// touches no file and no shared state, so any thread may turn any glyph.
#pragma once

#include <array>
#include <cstdint>

#include "format/glyph_forms.hpp"
#include "glyph/symbol_reader.hpp"

namespace quilmar {

using GlyphBuffer = std::array<uint8_t, GLYPH_BUFFER_SIZE>;

// One thread's working room. The turn reads symbol i just after writing
// stream byte i - 2; were the two buffers a multiple of 4 KiB apart, the
// processor would take each such read for one of the store it follows and
// hold it back, so the stream starts a few cache lines further on.
struct TurnBuffers {
    GlyphBuffer symbols{}; // the decoded symbols
    std::array<uint8_t, 320> apart{};
    GlyphBuffer stream{}; // the turned stream
};

struct TurnedGlyph {
    int32_t stream_len = 0;
    uint32_t input_sum = 0;  // of the decoded record's bytes, when asked for
    uint32_t output_sum = 0; // of the turned record's bytes, when asked for
};

enum class RecordSums { SKIP, TAKE };

// Glyph k's coded bytes to its turned stream in buffers.stream. An
// undecodable glyph or one whose points leave the grid ends the run with
// "Error in the input data!".
TurnedGlyph turn_glyph(const GlyphFormat& format, const SymbolTable& symbols, const uint8_t* coded,
                       uint16_t coded_len, int32_t glyph_index, RecordSums sums,
                       TurnBuffers& buffers);

} // namespace quilmar
