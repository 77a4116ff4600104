// Walks over the points of decoded glyph records, following each record's
// own structure up to its terminator (which decode_glyph always writes).
#pragma once

#include <cstdint>

#include "format/glyph_forms.hpp"
#include "format/little_endian.hpp"
#include "glyph/record_layout.hpp"

namespace quilmar {

// Calls visit(point) for every point of a linear record: contours of a
// 16-bit count and that many (x, y) byte pairs, until a count of 0.
template <typename Byte, typename Visit> void for_each_linear_point(Byte* record, Visit visit) {
    for (Byte* cursor = record;;) {
        const uint16_t point_count = load_le16(cursor);
        cursor += 2;
        if (point_count == 0) {
            return;
        }
        for (uint16_t point = 0; point < point_count; ++point, cursor += LINEAR_POINT_BYTES) {
            visit(cursor);
        }
    }
}

// Calls visit(point) for every point of a Bezier record: x and y as 16-bit
// words. The record holds only the commands that decode_glyph accepts.
template <typename Byte, typename Visit> void for_each_bezier_point(Byte* record, Visit visit) {
    for (Byte* cursor = record;;) {
        const uint8_t command = *cursor++;
        if (command == OP_END) {
            return;
        }
        const int point_count = command == OP_MARK ? 0 : command == OP_MOVE ? 1 : command;
        for (int point = 0; point < point_count; ++point, cursor += BEZIER_POINT_BYTES) {
            visit(cursor);
        }
    }
}

// Walks the commands of a scrambled-type record in plain form. reveal(byte)
// runs on each byte just before it is read; restart() runs at every
// OP_MOVE, before its pair; visit(pair) runs for every pair that is a point
// (not for the 0, 0 that closes an OP_POLY). Returns the record's length.
template <typename Reveal, typename Restart, typename Visit>
int32_t walk_scrambled_pairs(uint8_t* record, Reveal reveal, Restart restart, Visit visit) {
    uint8_t* cursor = record;
    const auto next_pair = [&]() {
        uint8_t* pair = cursor;
        reveal(pair[0]);
        reveal(pair[1]);
        cursor += 2;
        return pair;
    };
    for (;;) {
        reveal(*cursor);
        const uint8_t command = *cursor++;
        if (command == OP_END) {
            return static_cast<int32_t>(cursor - record);
        }
        if (command == OP_MARK) {
            continue;
        }
        if (command == OP_POLY) {
            for (uint8_t* pair = next_pair(); pair[0] != 0 || pair[1] != 0; pair = next_pair()) {
                visit(pair);
            }
            continue;
        }
        if (command == OP_MOVE) {
            restart();
        }
        const int pair_count = command == OP_MOVE ? 1 : command;
        for (int pair = 0; pair < pair_count; ++pair) {
            visit(next_pair());
        }
    }
}

} // namespace quilmar
