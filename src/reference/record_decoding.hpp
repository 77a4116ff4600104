// Decoded symbols to a glyph's outline record, one symbol at a time from
// any source of symbols: the reference for decode_glyph, which counts its
// symbols first and builds the record a command at a time
// (records_from_symbols). The fuzz target feeds this form from the plain
// tree walk and holds decode_glyph to it.
//
// A Source has bool next(uint8_t& symbol), false when the coded bytes end
// inside a symbol. No record byte at or past capacity is written; a glyph
// that cannot be decoded within it gets the answer 0.
#pragma once

#include <cstdint>

#include "format/font_file.hpp"
#include "format/glyph_forms.hpp"
#include "glyph/grid_delta.hpp"
#include "glyph/record_layout.hpp"
#include "glyph/scrambler.hpp"

namespace quilmar {

namespace record_decoding {

template <typename Source> bool next_pair(Source& source, uint8_t& first, uint8_t& second) {
    return source.next(first) && source.next(second);
}

// The record being built. Callers ask for room before they write.
class RecordWriter {
  public:
    RecordWriter(uint8_t* record, uint16_t capacity) : record_(record), capacity_(capacity) {}

    bool has_room(int32_t bytes) const { return length_ + bytes <= capacity_; }
    void put(uint8_t byte) { record_[length_++] = byte; }
    void put_le16(int16_t value) {
        put(static_cast<uint8_t>(value));
        put(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    }
    int32_t length() const { return length_; }

  private:
    uint8_t* record_;
    int32_t capacity_;
    int32_t length_ = 0;
};

// Contours of a point count and absolute points until a count of 0. Each
// contour is measured whole against the capacity before it is written.
template <typename Source>
int32_t decode_linear(Source source, uint8_t* record_bytes, uint16_t capacity, int16_t grid_width,
                      int16_t grid_height) {
    RecordWriter record(record_bytes, capacity);
    for (;;) {
        uint8_t count_low = 0;
        uint8_t count_high = 0;
        if (!next_pair(source, count_low, count_high)) {
            return 0;
        }
        const int32_t point_count = count_low | (count_high << 8);
        if (!record.has_room(LINEAR_POINT_BYTES * (point_count + 1))) {
            return 0;
        }
        record.put(count_low);
        record.put(count_high);
        if (point_count == 0) {
            return record.length();
        }
        // The first point is absolute and kept exactly as read, even when it
        // lies outside the grid.
        uint8_t x = 0;
        uint8_t y = 0;
        if (!next_pair(source, x, y)) {
            return 0;
        }
        record.put(x);
        record.put(y);
        int16_t x_run = x;
        int16_t y_run = y;
        for (int32_t point = 1; point < point_count; ++point) {
            uint8_t dx = 0;
            uint8_t dy = 0;
            if (!next_pair(source, dx, dy)) {
                return 0;
            }
            x_run = step_on_grid(x_run, dx, grid_width);
            y_run = step_on_grid(y_run, dy, grid_height);
            record.put(static_cast<uint8_t>(x_run));
            record.put(static_cast<uint8_t>(y_run));
        }
    }
}

// Commands with absolute points as 16-bit words.
template <typename Source>
int32_t decode_bezier(Source source, uint8_t* record_bytes, uint16_t capacity, int16_t grid_width,
                      int16_t grid_height) {
    RecordWriter record(record_bytes, capacity);
    // A line or curve ahead of the first move starts from the origin; the
    // encoder makes the same choice, so such glyphs survive a round trip.
    int16_t x_run = 0;
    int16_t y_run = 0;
    for (;;) {
        uint8_t command = 0;
        if (!source.next(command) || !record.has_room(1)) {
            return 0;
        }
        record.put(command);
        if (command == OP_END) {
            return record.length();
        }
        if (command == OP_MARK) {
            continue;
        }
        if (command != OP_MOVE && command != OP_LINE && command != OP_CURVE) {
            return 0;
        }
        // OP_MOVE carries one absolute point; OP_LINE and OP_CURVE carry as
        // many deltas as their command value.
        const int point_count = command == OP_MOVE ? 1 : command;
        for (int point = 0; point < point_count; ++point) {
            uint8_t u = 0;
            uint8_t v = 0;
            if (!next_pair(source, u, v) || !record.has_room(BEZIER_POINT_BYTES)) {
                return 0;
            }
            if (command == OP_MOVE) {
                x_run = u;
                y_run = v;
            } else {
                x_run = step_on_grid(x_run, u, grid_width);
                y_run = step_on_grid(y_run, v, grid_height);
            }
            record.put_le16(x_run);
            record.put_le16(y_run);
        }
    }
}

// The plain stream bytes one for one, each stored in held form. Decisions
// are taken on the plain values; no position is computed.
template <typename Source>
int32_t decode_scrambled(Source source, uint8_t* record_bytes, uint16_t capacity,
                         int32_t glyph_index) {
    RecordWriter record(record_bytes, capacity);
    ScrambleState state;
    scramble_start(state, glyph_index);
    const auto keep = [&](uint8_t plain) { record.put(scramble_byte(state, plain)); };
    // One pair as two held bytes; false when the stream or the room ends.
    const auto keep_pair = [&](uint8_t& u, uint8_t& v) {
        if (!next_pair(source, u, v) || !record.has_room(2)) {
            return false;
        }
        keep(u);
        keep(v);
        return true;
    };

    for (;;) {
        uint8_t command = 0;
        if (!source.next(command) || !record.has_room(1)) {
            return 0;
        }
        keep(command);
        if (command == OP_END) {
            return record.length();
        }
        if (command == OP_MARK) {
            continue;
        }
        uint8_t u = 0;
        uint8_t v = 0;
        if (command == OP_POLY) {
            // Only the pair 0, 0 closes the polyline; it is kept like any
            // other pair.
            do {
                if (!keep_pair(u, v)) {
                    return 0;
                }
            } while (u != 0 || v != 0);
            continue;
        }
        if (command != OP_MOVE && command != OP_LINE && command != OP_CURVE) {
            return 0;
        }
        const int pair_count = command == OP_MOVE ? 1 : command;
        for (int pair = 0; pair < pair_count; ++pair) {
            if (!keep_pair(u, v)) {
                return 0;
            }
        }
    }
}

} // namespace record_decoding

// The record's length in bytes (never 0) on success, 0 on failure. Each
// record type works on its own copies of the source and the writer, which
// the compiler can then keep in registers.
template <typename Source>
int32_t decode_record(const Source& source, int16_t grid_width, int16_t grid_height,
                      uint8_t* record, uint16_t capacity, int32_t glyph_index, FontType font_type) {
    switch (font_type) {
    case FontType::FONT_LINEAR:
        return record_decoding::decode_linear(source, record, capacity, grid_width, grid_height);
    case FontType::FONT_BEZIER:
        return record_decoding::decode_bezier(source, record, capacity, grid_width, grid_height);
    case FontType::FONT_BEZIER_SCRAMBLED:
        return record_decoding::decode_scrambled(source, record, capacity, glyph_index);
    }
    return 0;
}

} // namespace quilmar
