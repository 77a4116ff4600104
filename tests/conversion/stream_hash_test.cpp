// The term by which the writing pass proves that it read the glyphs the
// scanning pass read: any change of one byte, of the length or of the
// glyph's index gives another term, for short glyphs read with overlapping
// loads and long ones read in four chains alike.
#include <gtest/gtest.h>

#include <vector>

#include "conversion/stream_hash.hpp"

namespace quilmar {
namespace {

std::vector<uint8_t> bytes_of(int32_t len) {
    std::vector<uint8_t> bytes(static_cast<size_t>(len) + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return bytes;
}

TEST(StreamHash, EveryByteLengthAndIndexChangesTheTerm) {
    // Every tail length, with and without the chains, and a long glyph.
    for (const int32_t len :
         {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 31, 32, 39, 127, 128, 129, 161, 1000}) {
        SCOPED_TRACE(len);
        std::vector<uint8_t> bytes = bytes_of(len);
        const uint64_t term = stream_hash_term(5, bytes.data(), len);
        EXPECT_NE(stream_hash_term(6, bytes.data(), len), term);
        // One byte more, the one after the glyph, and one less.
        EXPECT_NE(stream_hash_term(5, bytes.data(), len + 1), term);
        if (len > 0) {
            EXPECT_NE(stream_hash_term(5, bytes.data(), len - 1), term);
        }
        for (size_t i = 0; i < static_cast<size_t>(len); ++i) {
            bytes[i] ^= 0x40;
            EXPECT_NE(stream_hash_term(5, bytes.data(), len), term) << "byte " << i;
            bytes[i] ^= 0x40;
        }
        // A byte beyond the glyph is not part of it.
        bytes[static_cast<size_t>(len)] ^= 0x40;
        EXPECT_EQ(stream_hash_term(5, bytes.data(), len), term);
    }
}

} // namespace
} // namespace quilmar
