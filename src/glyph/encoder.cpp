// A turned glyph record back to its symbol stream, for the output grid.
//
// The stream is what the output's Huffman code carries: one byte per
// command, coordinate or delta. Linear and scrambled records keep their
// length; a Bezier record shrinks, since its 16-bit words become single
// bytes. Bezier records are the only ones tested here: a point outside the
// output grid or a command that the type does not know ends the run.
#include "glyph/encoder.hpp"

#include <cstring>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "format/little_endian.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/scrambler.hpp"

namespace quilmar {

namespace {

// Every point after the first of its contour becomes the delta from the
// absolute point before it; counts and first points pass unchanged.
int32_t encode_linear(const GlyphFormat& format, int32_t record_len, const uint8_t* record,
                      uint8_t* stream) {
    std::memcpy(stream, record, static_cast<size_t>(record_len));
    for (int32_t offset = 0;;) {
        const uint16_t point_count = load_le16(record + offset);
        offset += 2;
        if (point_count == 0) {
            return record_len;
        }
        int16_t previous_x = record[offset];
        int16_t previous_y = record[offset + 1];
        offset += LINEAR_POINT_BYTES;
        for (uint16_t point = 1; point < point_count; ++point, offset += LINEAR_POINT_BYTES) {
            const int16_t x = record[offset];
            const int16_t y = record[offset + 1];
            stream[offset] = delta_on_grid(previous_x, x, format.out_grid_width());
            stream[offset + 1] = delta_on_grid(previous_y, y, format.out_grid_height());
            previous_x = x;
            previous_y = y;
        }
    }
}

bool inside_output_grid(const GlyphFormat& format, int16_t x, int16_t y) {
    return x >= 0 && x < format.out_grid_width() && y >= 0 && y < format.out_grid_height();
}

// Absolute points of OP_MOVE and deltas for every other point, each tested
// against the output grid first.
int32_t encode_bezier(const GlyphFormat& format, const uint8_t* record, uint8_t* stream) {
    const uint8_t* in = record;
    uint8_t* out = stream;
    // The same start point as the decoder's, for lines ahead of any move.
    int16_t current_x = 0;
    int16_t current_y = 0;
    for (;;) {
        const uint8_t command = *in++;
        *out++ = command;
        if (command == OP_END) {
            return static_cast<int32_t>(out - stream);
        }
        if (command == OP_MARK) {
            continue;
        }
        if (command == OP_MOVE) {
            const int16_t x = load_coordinate(in);
            const int16_t y = load_coordinate(in + 2);
            in += BEZIER_POINT_BYTES;
            if (!inside_output_grid(format, x, y)) {
                fatal_error(msg::COORDINATES_OUT_OF_BOUNDS, QUILMAR, __LINE__);
            }
            *out++ = static_cast<uint8_t>(x);
            *out++ = static_cast<uint8_t>(y);
            current_x = x;
            current_y = y;
            continue;
        }
        if (command != OP_LINE && command != OP_CURVE) {
            fatal_error(msg::BAD_RECORD_COMMAND, QUILMAR, __LINE__);
        }
        for (int point = 0; point < command; ++point, in += BEZIER_POINT_BYTES) {
            const int16_t x = load_coordinate(in);
            const int16_t y = load_coordinate(in + 2);
            if (!inside_output_grid(format, x, y)) {
                fatal_error(msg::COORDINATES_OUT_OF_BOUNDS, QUILMAR, __LINE__);
            }
            *out++ = delta_on_grid(current_x, x, format.out_grid_width());
            *out++ = delta_on_grid(current_y, y, format.out_grid_height());
            current_x = x;
            current_y = y;
        }
    }
}

// The plain form of the held record; the deltas were already rewritten for
// the output grid by the rotation.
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
        return encode_linear(format, record_len, record, stream);
    case FontType::FONT_BEZIER:
        return encode_bezier(format, record, stream);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return encode_scrambled(record_len, record, stream, glyph_index);
    }
    return 0;
}

} // namespace quilmar
