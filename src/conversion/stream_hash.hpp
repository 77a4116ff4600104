// A running hash of the glyphs' coded bytes as a pass reads them, by which
// the writing pass proves that it codes exactly the glyphs the scanning
// pass counted: a font changed between the passes could otherwise come out
// as a mix of the two files, with the code and checksum of one and glyph
// data of the other.
//
// Each glyph's term mixes its index, its length and its bytes, eight at a
// time; the terms are added, so that threads may gather them in any order.
#pragma once

#include <cstdint>
#include <cstring>

namespace quilmar {

namespace stream_hash_detail {

inline constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15u;

inline uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    h ^= h >> 33;
    return h;
}

} // namespace stream_hash_detail

// Four words at a time go into four chains of their own, so that no word
// waits for the multiplication before it; the chains are then folded.
inline uint64_t stream_hash_term(int32_t glyph_index, const uint8_t* stream, int32_t stream_len) {
    using namespace stream_hash_detail;
    const uint64_t start = mix(static_cast<uint64_t>(static_cast<uint32_t>(glyph_index)) << 32 |
                               static_cast<uint32_t>(stream_len));
    uint64_t chains[4] = {start, start + 1, start + 2, start + 3};
    const auto take = [](uint64_t& h, const uint8_t* bytes) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        h = (h ^ word) * MULTIPLIER;
        h ^= h >> 29;
    };
    int32_t i = 0;
    for (; i + 32 <= stream_len; i += 32) {
        for (int chain = 0; chain < 4; ++chain) {
            take(chains[chain], stream + i + 8 * chain);
        }
    }
    uint64_t h = chains[0];
    for (int chain = 1; chain < 4; ++chain) {
        h = mix(h ^ chains[chain]);
    }
    for (; i + 8 <= stream_len; i += 8) {
        take(h, stream + i);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, stream + i, static_cast<size_t>(stream_len - i));
    return mix(h ^ tail);
}

} // namespace quilmar
