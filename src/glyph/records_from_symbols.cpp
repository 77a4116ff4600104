#include "glyph/records_from_symbols.hpp"

#include "format/glyph_forms.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/scrambler.hpp"

namespace quilmar {
namespace {

// The symbols not yet used and the record's free room, as two cursors.
struct Cursors {
    const uint8_t* in;
    const uint8_t* in_end;
    uint8_t* out;
    uint8_t* out_end;

    bool has(int32_t symbols, int32_t record_bytes) const {
        return in_end - in >= symbols && out_end - out >= record_bytes;
    }
};

void put_coordinate(uint8_t*& out, int16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    out += 2;
}

// Contours of a point count and absolute points until a count of 0.
int32_t linear_record(Cursors c, uint8_t* record, int16_t grid_width, int16_t grid_height) {
    for (;;) {
        if (!c.has(2, 0)) {
            return 0;
        }
        const int32_t point_count = c.in[0] | (c.in[1] << 8);
        if (!c.has(2 * point_count + 2, LINEAR_POINT_BYTES * (point_count + 1))) {
            return 0;
        }
        *c.out++ = *c.in++;
        *c.out++ = *c.in++;
        if (point_count == 0) {
            return static_cast<int32_t>(c.out - record);
        }
        // The first point is kept exactly as read, even outside the grid.
        int16_t x_run = c.in[0];
        int16_t y_run = c.in[1];
        c.out[0] = c.in[0];
        c.out[1] = c.in[1];
        c.in += 2;
        c.out += 2;
        for (int32_t point = 1; point < point_count; ++point, c.in += 2, c.out += 2) {
            x_run = step_on_grid(x_run, c.in[0], grid_width);
            y_run = step_on_grid(y_run, c.in[1], grid_height);
            c.out[0] = static_cast<uint8_t>(x_run);
            c.out[1] = static_cast<uint8_t>(y_run);
        }
    }
}

// The number of pairs after a command that carries points, or -1 for a
// command the record types do not know.
int pairs_of(uint8_t command) {
    if (command == OP_MOVE) {
        return 1;
    }
    return command == OP_LINE || command == OP_CURVE ? command : -1;
}

// Commands with absolute points as 16-bit words; lines ahead of the first
// move start from the origin.
int32_t bezier_record(Cursors c, uint8_t* record, int16_t grid_width, int16_t grid_height) {
    int16_t x_run = 0;
    int16_t y_run = 0;
    for (;;) {
        if (!c.has(1, 1)) {
            return 0;
        }
        const uint8_t command = *c.in++;
        *c.out++ = command;
        if (command == OP_END) {
            return static_cast<int32_t>(c.out - record);
        }
        if (command == OP_MARK) {
            continue;
        }
        const int point_count = pairs_of(command);
        if (point_count < 0 || !c.has(2 * point_count, BEZIER_POINT_BYTES * point_count)) {
            return 0;
        }
        if (command == OP_MOVE) {
            x_run = c.in[0];
            y_run = c.in[1];
            c.in += 2;
            put_coordinate(c.out, x_run);
            put_coordinate(c.out, y_run);
            continue;
        }
        for (int point = 0; point < point_count; ++point, c.in += 2) {
            x_run = step_on_grid(x_run, c.in[0], grid_width);
            y_run = step_on_grid(y_run, c.in[1], grid_height);
            put_coordinate(c.out, x_run);
            put_coordinate(c.out, y_run);
        }
    }
}

// The plain stream bytes one for one, each stored in held form. The plain
// bytes decide the structure, and take one record byte each; once the
// record is whole they are stored in held form in one run.
int32_t scrambled_record(Cursors c, uint8_t* record, int32_t glyph_index) {
    const uint8_t* const plain = c.in;
    const auto take = [&](int32_t bytes) {
        c.in += bytes;
        c.out += bytes;
    };
    for (;;) {
        if (!c.has(1, 1)) {
            return 0;
        }
        const uint8_t command = *c.in;
        take(1);
        if (command == OP_END) {
            const auto length = static_cast<int32_t>(c.out - record);
            ScrambleState state;
            scramble_start(state, glyph_index);
            scramble_bytes(state, plain, record, length);
            return length;
        }
        if (command == OP_MARK) {
            continue;
        }
        if (command == OP_POLY) {
            // Only the pair 0, 0 closes the polyline, and it is kept too.
            for (;;) {
                if (!c.has(2, 2)) {
                    return 0;
                }
                const bool closes = c.in[0] == 0 && c.in[1] == 0;
                take(2);
                if (closes) {
                    break;
                }
            }
            continue;
        }
        const int pair_count = pairs_of(command);
        if (pair_count < 0 || !c.has(2 * pair_count, 2 * pair_count)) {
            return 0;
        }
        take(2 * pair_count);
    }
}

} // namespace

int32_t record_from_symbols(const uint8_t* symbols, int32_t symbol_count, int16_t grid_width,
                            int16_t grid_height, uint8_t* record, uint16_t capacity,
                            int32_t glyph_index, FontType font_type) {
    const Cursors cursors{symbols, symbols + symbol_count, record, record + capacity};
    switch (font_type) {
    case FontType::FONT_LINEAR:
        return linear_record(cursors, record, grid_width, grid_height);
    case FontType::FONT_BEZIER:
        return bezier_record(cursors, record, grid_width, grid_height);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return scrambled_record(cursors, record, glyph_index);
    }
    return 0;
}

} // namespace quilmar
