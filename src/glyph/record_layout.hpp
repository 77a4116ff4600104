// Point sizes and coordinate words of the decoded glyph records.
#pragma once

#include <cstdint>

#include "format/little_endian.hpp"

namespace quilmar {

// A linear record point: x, then y, one unsigned byte each.
inline constexpr int LINEAR_POINT_BYTES = 2;
// A Bezier record point: x, then y, each a signed 16-bit little-endian word.
inline constexpr int BEZIER_POINT_BYTES = 4;

inline int16_t load_coordinate(const uint8_t* word) {
    return static_cast<int16_t>(load_le16(word));
}

inline void store_coordinate(uint8_t* word, int16_t value) {
    store_le16(word, static_cast<uint16_t>(value));
}

} // namespace quilmar
