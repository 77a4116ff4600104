/*
 * Checks that variable-length bit codes are packed into bytes first bit highest, and that the
 * packed bytes decode back. The first half drives a BitWriter directly with a script of resets,
 * writes and flushes, and watches a MemorySink to see when bytes come out as well as which. The
 * second half starts from byte counts, builds a code from them, encodes a short glyph and compares
 * the bytes before decoding them again. Both halves are tables of named cases, and the name of a
 * case is also its test's name.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "huffman_test_support.hpp"
#include "reference/bit_writer.hpp"

namespace quilmar::test {
namespace {

struct Call {
    BitsMode mode;
    std::string bits; // the code bits of a write; ignored by reset and flush
};

Call write(const std::string& bits, BitsMode mode = BitsMode::BITS_WRITE) {
    return Call{mode, bits};
}
const Call RESET{BitsMode::BITS_RESET, ""};
const Call FLUSH{BitsMode::BITS_FLUSH, ""};

struct PackCase {
    const char* name;
    std::vector<Call> calls;
    // One running total of the sink's size per call, resets and flushes included, so it must be as
    // long as `calls`.
    std::vector<size_t> bytes_after_each_call; // shows when each byte is handed on
    std::vector<uint8_t> expected;
};

// GoogleTest finds this overload by argument lookup and shows the case by name in its output
// instead of dumping the struct's bytes.
void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.name;
}

class Packing : public ::testing::TestWithParam<PackCase> {};

TEST_P(Packing, HandsOnEachByteAsItsLastBitArrives) {
    const PackCase& c = GetParam();
    MemorySink sink;
    BitWriter writer(sink);

    std::vector<size_t> bytes_after_each_call;
    for (const Call& call : c.calls) {
        const std::vector<uint8_t> code = pack_bits(call.bits);
        // The bit count goes along separately because the packed bytes can't tell it: "1111111100"
        // is 10 bits in two bytes.
        writer.put_bits(code.data(), static_cast<unsigned>(call.bits.size()), call.mode);
        bytes_after_each_call.push_back(sink.bytes.size());
    }

    EXPECT_EQ(bytes_after_each_call, c.bytes_after_each_call);
    EXPECT_EQ(sink.bytes, c.expected);
}

// In TwelveBits the writes bring the total to 2, 5, 7, 9 and 12 bits, so the first byte, 11100000,
// appears at the fourth write, and the flush hands on 1101 padded to 0xD0.
INSTANTIATE_TEST_SUITE_P(
    BitWriter, Packing,
    ::testing::Values(
        // 12 bits, the last byte padded with four 0 bits.
        PackCase{"TwelveBits",
                 {RESET, write("11"), write("100"), write("00"), write("01"), write("101"), FLUSH},
                 {0, 0, 0, 0, 1, 1, 2},
                 {0xE0, 0xD0}},
        PackCase{"ExactlyOneByteLeavesNothingToFlush",
                 {RESET, write("11"), write("100"), write("101"), FLUSH},
                 {0, 0, 0, 1, 1},
                 {0xE5}},
        PackCase{"ResetThenFlushWritesNothing", {RESET, FLUSH}, {0, 0}, {}},
        PackCase{"ResetDropsPendingBits",
                 {RESET, write("101"), RESET, write("11"), FLUSH},
                 {0, 0, 0, 0, 1},
                 {0xC0}},
        PackCase{"FlushStartsTheNextStreamOnAByteBoundary",
                 {RESET, write("101"), FLUSH, write("11"), FLUSH},
                 {0, 0, 1, 1, 2},
                 {0xA0, 0xC0}},
        PackCase{"CodeContinuesInItsSecondByte",
                 {RESET, write("1111111100"), write("0"), FLUSH},
                 {0, 1, 1, 2},
                 {0xFF, 0x00}},
        PackCase{"ZeroBitsWriteNothing", {RESET, write(""), FLUSH}, {0, 0, 0}, {}},
        PackCase{"OtherModesWrite",
                 {RESET, write("1111", static_cast<BitsMode>(3)),
                  write("0000", static_cast<BitsMode>(-1)), FLUSH},
                 {0, 0, 1, 1},
                 {0xF0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bits of the code bytes behind the first n are not written.
TEST(BitWriter, TakesOnlyTheFirstNBits) {
    MemorySink sink;
    BitWriter writer(sink);
    const uint8_t code[] = {0xFF, 0xFF};
    writer.put_bits(nullptr, 0, BitsMode::BITS_RESET);
    // Three bits of 0xFF give 111, padded to 0xE0; a fourth bit taken by mistake would show as
    // 0xF0.
    writer.put_bits(code, 3, BitsMode::BITS_WRITE);
    writer.put_bits(nullptr, 0, BitsMode::BITS_FLUSH);
    EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0xE0}));
}

struct GlyphCase {
    const char* name;
    ByteCounts counters;
    std::vector<uint8_t> glyph;
    std::vector<uint8_t> expected;
};

void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << c.name;
}

ByteCounts all_equal_counters() {
    ByteCounts counters;
    counters.fill(1);
    return counters;
}

class GlyphStreams : public ::testing::TestWithParam<GlyphCase> {};

// Counters to tree to codes to packed bytes, then the tree walk reads the
// glyph's bytes back.
TEST_P(GlyphStreams, PackTheCodesOfAGlyphAndDecodeBack) {
    const GlyphCase& c = GetParam();
    const BuiltCode built = build_code(c.counters);

    const std::vector<uint8_t> coded = encode(built.codes, c.glyph);

    EXPECT_EQ(coded, c.expected);
    const std::vector<int> expected_symbols(c.glyph.begin(), c.glyph.end());
    // The symbol count is passed because padding can look like codes: the four 0 bits ending
    // TwelveBits would read as 00 twice, which is 0x03.
    EXPECT_EQ(decode(built.table, coded, c.glyph.size()), expected_symbols);
}

// The codes come out as 11 for 0x05, 100 for 0x01, 00 for 0x03, 01 for 0x04 and 101 for 0x02, the
// same bits that the Packing cases write by hand.
const ByteCounts FIVE_VALUES = counters_of({{0x01, 1}, {0x02, 1}, {0x03, 1}, {0x04, 2}, {0x05, 3}});

// With a single counted value the code is still one bit long, a 1: three times 0x41 gives 111,
// padded to 0xE0.
INSTANTIATE_TEST_SUITE_P(
    BitWriter, GlyphStreams,
    ::testing::Values(
        GlyphCase{"TwelveBits", FIVE_VALUES, {0x05, 0x01, 0x03, 0x04, 0x02}, {0xE0, 0xD0}},
        GlyphCase{"EightBits", FIVE_VALUES, {0x05, 0x01, 0x02}, {0xE5}},
        GlyphCase{"EmptyGlyph", FIVE_VALUES, {}, {}},
        GlyphCase{"OneOutputBytePerInputByte",
                  all_equal_counters(),
                  {0x00, 0x01, 0x02, 0x03, 0xFE, 0xFF},
                  {0xFE, 0xFF, 0x00, 0x01, 0xFC, 0xFD}},
        GlyphCase{"TenBitCode", fibonacci_counters(), {0x30, 0x3A}, {0xFF, 0x00}},
        GlyphCase{"OneByteValue", counters_of({{0x41, 9}}), {0x41, 0x41, 0x41}, {0xE0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quilmar::test
