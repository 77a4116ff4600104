// A turned glyph record back to its symbol stream, for the output grid.
//
// The stream is what the output's Huffman code carries: one byte per
// command, coordinate or delta. Linear and scrambled records keep their
// length; a Bezier record shrinks, since its 16-bit words become single
// bytes. Only Bezier points are tested here: a point outside the output
// grid ends the run, as does a record of either type with points that
// does not end within its length or holds a command the type does not
// know.
#include "glyph/encoder.hpp"

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/record_sources.hpp"
#include "glyph/scrambler.hpp"

namespace quilmar {

namespace {

bool inside_output_grid(const GlyphFormat& format, int16_t x, int16_t y) {
    return x >= 0 && x < format.out_grid_width() && y >= 0 && y < format.out_grid_height();
}

// A visitor of the record's grammar that writes the stream: command bytes
// and linear counts as they are, a linear contour's first point as it is,
// the pair of OP_MOVE absolute, and every other point as the delta from
// the point before it. A Bezier point outside the output grid ends the run.
template <FontType FONT_TYPE> class StreamWriter {
  public:
    StreamWriter(const GlyphFormat& format, uint8_t* stream) : format_(format), out_(stream) {}

    bool contour(uint16_t points) {
        put(static_cast<uint8_t>(points));
        put(static_cast<uint8_t>(points >> 8));
        return true;
    }
    bool command(uint8_t command, CommandForm) {
        put(command);
        return true;
    }
    bool pair(const uint8_t* point, PairRole role) {
        int16_t x = 0;
        int16_t y = 0;
        if constexpr (FONT_TYPE == FontType::FONT_LINEAR) {
            x = point[0];
            y = point[1];
        } else {
            x = load_coordinate(point);
            y = load_coordinate(point + 2);
            if (!inside_output_grid(format_, x, y)) {
                fatal_error(msg::COORDINATES_OUT_OF_BOUNDS, QUILMAR, __LINE__);
            }
        }
        if (role == PairRole::CONTOUR_START || role == PairRole::MOVE) {
            put(static_cast<uint8_t>(x));
            put(static_cast<uint8_t>(y));
        } else {
            put(delta_on_grid(previous_x_, x, format_.out_grid_width()));
            put(delta_on_grid(previous_y_, y, format_.out_grid_height()));
        }
        previous_x_ = x;
        previous_y_ = y;
        return true;
    }

    int32_t length(const uint8_t* stream) const { return static_cast<int32_t>(out_ - stream); }

  private:
    void put(uint8_t byte) { *out_++ = byte; }

    const GlyphFormat& format_;
    uint8_t* out_;
    // The same start point as the decoder's, for lines ahead of any move.
    int16_t previous_x_ = 0;
    int16_t previous_y_ = 0;
};

// A record that does not end within its length is as bad as one with a
// command that the type does not know.
template <FontType FONT_TYPE>
int32_t encode_points(const GlyphFormat& format, int32_t record_len, const uint8_t* record,
                      uint8_t* stream) {
    StreamWriter<FONT_TYPE> writer(format, stream);
    auto source = record_source<FONT_TYPE>(record, static_cast<size_t>(record_len));
    if (parse_glyph<FONT_TYPE>(source, writer) != GlyphEnd::WHOLE) {
        fatal_error(msg::BAD_RECORD_COMMAND, QUILMAR, __LINE__);
    }
    return writer.length(stream);
}

// The plain form of the held record; the deltas were already rewritten for
// the output grid by the turn.
int32_t encode_scrambled(int32_t record_len, const uint8_t* record, uint8_t* stream,
                         int32_t glyph_index) {
    ScrambleState state;
    scramble_start(state, glyph_index);
    unscramble_bytes(state, record, stream, record_len);
    return record_len;
}

} // namespace

int32_t encode_glyph(const GlyphFormat& format, int32_t record_len, const uint8_t* record,
                     uint8_t* stream, int32_t glyph_index) {
    switch (format.font_type) {
    case FontType::FONT_LINEAR:
        return encode_points<FontType::FONT_LINEAR>(format, record_len, record, stream);
    case FontType::FONT_BEZIER:
        return encode_points<FontType::FONT_BEZIER>(format, record_len, record, stream);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return encode_scrambled(record_len, record, stream, glyph_index);
    }
    return 0;
}

} // namespace quilmar
