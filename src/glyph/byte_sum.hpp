// The sum of a record's bytes, as the font checksums take it.
#pragma once

#include <cstdint>
#include <cstring>
#include <numeric>

namespace quilmar {

// Bytes summed in 32 bits, wrapping as the checksums do: eight at a time
// in four 16-bit lanes, emptied before they can overflow.
inline uint32_t byte_sum(const uint8_t* bytes, int32_t n) {
    constexpr uint64_t EVEN_BYTES = 0x00FF00FF00FF00FF;
    constexpr uint64_t EVEN_LANES = 0x0000FFFF0000FFFF;
    constexpr int32_t WORDS_PER_EMPTYING = 128; // 128 * 2 * 255 < 65536
    uint32_t sum = 0;
    int32_t i = 0;
    while (n - i >= 8) {
        uint64_t lanes = 0;
        for (int32_t w = 0; w < WORDS_PER_EMPTYING && n - i >= 8; ++w, i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof word);
            lanes += (word & EVEN_BYTES) + ((word >> 8) & EVEN_BYTES);
        }
        lanes = (lanes & EVEN_LANES) + ((lanes >> 16) & EVEN_LANES);
        sum += static_cast<uint32_t>(lanes) + static_cast<uint32_t>(lanes >> 32);
    }
    return std::accumulate(bytes + i, bytes + n, sum);
}

} // namespace quilmar
