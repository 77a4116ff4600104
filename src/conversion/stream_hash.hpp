// A running hash of the glyphs' coded bytes as a pass reads them, by which
// the writing pass proves that it codes exactly the glyphs the scanning
// pass counted: a font changed between the passes could otherwise come out
// as a mix of the two files, with the code and checksum of one and glyph
// data of the other.
//
// A term mixes a glyph's index, a length and the bytes from there, eight at
// a time: the glyph loop takes one term for each run of glyphs it hands to
// its threads, as the glyphs' lengths come from the offset table both
// passes share. The terms are added, so that threads may gather them in
// any order.
#pragma once

#include <bit>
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

// The last n bytes of a glyph, n below 8, in one word: two words of four
// that may overlap, or the first, middle and last byte. Either way every
// byte counts, and the length in the glyph's term tells the overlaps apart.
inline uint64_t tail_word(const uint8_t* bytes, int32_t n) {
    if (n >= 4) {
        uint32_t first = 0;
        uint32_t last = 0;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + n - 4, sizeof last);
        return static_cast<uint64_t>(first) << 32 | last;
    }
    if (n > 0) {
        return static_cast<uint64_t>(bytes[0]) << 16 | static_cast<uint64_t>(bytes[n / 2]) << 8 |
               bytes[n - 1];
    }
    return 0;
}

} // namespace stream_hash_detail

// A long glyph goes four words at a time into four chains of their own, so
// that no word waits for the multiplication before it; the chains are then
// folded, which only pays beyond a few words. A short one, as most glyphs
// are, takes one chain, and its last bytes are read in at most two loads
// instead of a copy.
inline uint64_t stream_hash_term(int32_t glyph_index, const uint8_t* stream, int32_t stream_len) {
    using namespace stream_hash_detail;
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(glyph_index)) << 32 |
                  static_cast<uint32_t>(stream_len)) *
                 MULTIPLIER;
    // Each step is one-to-one in its word, so a change of any one word
    // changes the chain; the rotation brings the high bits, which the
    // multiplication fills, down to where the next one spreads them again.
    const auto take = [](uint64_t& chain, const uint8_t* bytes) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        chain = std::rotl((chain ^ word) * MULTIPLIER, 29);
    };
    constexpr int32_t CHAINED_BYTES = 128;
    int32_t i = 0;
    if (stream_len >= CHAINED_BYTES) {
        uint64_t chains[4] = {h, h + 1, h + 2, h + 3};
        for (; i + 32 <= stream_len; i += 32) {
            for (int chain = 0; chain < 4; ++chain) {
                take(chains[chain], stream + i + 8 * chain);
            }
        }
        h = chains[0];
        for (int chain = 1; chain < 4; ++chain) {
            h = mix(h ^ chains[chain]);
        }
    }
    for (; i + 8 <= stream_len; i += 8) {
        take(h, stream + i);
    }
    return mix(h ^ tail_word(stream + i, stream_len - i));
}

} // namespace quilmar
