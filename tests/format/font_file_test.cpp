/*
 * Pins down the fixed parts of a font file byte by byte: the signature that selects the font type,
 * the header, the coded length worked out from two offsets, and the first entry of the code tree.
 * The tests share nothing and build their values in place, so no font is read from disk. The last
 * one checks the text printed for a fatal error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "format/fatal_error.hpp"
#include "format/font_file.hpp"

namespace quilmar {
namespace {

TEST(Signature, AllFourBytesDecide) {
    EXPECT_EQ(font_type_of({0xFF, 0xFF, 0xFF, 0xFE}), FontType::FONT_LINEAR);
    EXPECT_EQ(font_type_of({0xFF, 0xFF, 0xFF, 0xFC}), FontType::FONT_BEZIER);
    EXPECT_EQ(font_type_of({0xFD, 0xFD, 0x03, 0x00}), FontType::FONT_BEZIER_SCRAMBLED);
    // The near misses differ from a known signature in a single byte: 0xFD lies between the last
    // bytes of the Bezier and the linear one.
    for (const Signature& other :
         {Signature{0xFF, 0xFF, 0xFF, 0xFD}, Signature{0xFE, 0xFF, 0xFF, 0xFF},
          Signature{0xFD, 0xFD, 0x03, 0x01}, Signature{0, 0, 0, 0}}) {
        EXPECT_FALSE(font_type_of(other).has_value());
    }
}

// The count is last - first + 2, one offset more than there are glyphs: 126 - 32 + 2 = 96. The
// full range gives 65537, which sixteen bits cannot hold. A last code one below the first is a
// valid font without glyphs and has one offset; anything lower is refused.
TEST(FontHeader, EntryCountsCoverEverySixteenBitRange) {
    EXPECT_EQ((FontHeader{FontType::FONT_LINEAR, 32, 126, 10, 10}.offset_entry_count()), 96);
    EXPECT_EQ((FontHeader{FontType::FONT_LINEAR, -32768, 32767, 10, 10}.offset_entry_count()),
              65537);
    EXPECT_EQ((FontHeader{FontType::FONT_LINEAR, 5, 4, 10, 10}.offset_entry_count()), 1);
    EXPECT_TRUE((FontHeader{FontType::FONT_LINEAR, 5, 4, 1, 256}.is_valid()));
    EXPECT_FALSE((FontHeader{FontType::FONT_LINEAR, 5, 3, 10, 10}.is_valid()));
    EXPECT_FALSE((FontHeader{FontType::FONT_LINEAR, 32767, -32768, 10, 10}.is_valid()));
}

TEST(FontHeader, RoundTripsThroughItsBytes) {
    const FontHeader header{FontType::FONT_BEZIER_SCRAMBLED, -2, 0x1234, 100, 60};
    const auto bytes = serialize_header(header);
    EXPECT_EQ(bytes, (std::array<uint8_t, 12>{0xFD, 0xFD, 0x03, 0x00, 0xFE, 0xFF, 0x34, 0x12, 100,
                                              0, 60, 0}));
    // The fields start behind the four signature bytes, so the type is passed in separately.
    const FontHeader back = parse_header_fields(FontType::FONT_BEZIER_SCRAMBLED, bytes.data() + 4);
    EXPECT_EQ(back.first_char, -2);
    EXPECT_EQ(back.last_char, 0x1234);
    EXPECT_EQ(back.grid_width, 100);
    EXPECT_EQ(back.grid_height, 60);
}

TEST(OffsetTable, CodedLengthUsesTheLowSixteenBits) {
    // 65552 is 16 in its low sixteen bits, and 16 - 65520 wraps to 32. Falling offsets give a
    // negative length.
    const OffsetTable offsets = {65520, 65552, 65552 + 16384, 65552 + 16385, 100, 90};
    EXPECT_EQ(coded_length(offsets, 0), 32);
    EXPECT_EQ(coded_length(offsets, 1), 16384);
    EXPECT_EQ(coded_length(offsets, 2), 1);
    EXPECT_EQ(coded_length(offsets, 4), -10);
}

TEST(CodeTreeTable, HeaderKeepsTheLowThreeChecksumBytes) {
    CodeTreeTable tree;
    tree.set_header(60, 0x01234567);
    EXPECT_EQ(tree.entry_bytes(0), (std::array<uint8_t, 4>{60, 0x67, 0x45, 0x23}));
    EXPECT_EQ(tree.node_count(), 60);
    EXPECT_EQ(tree.checksum(), 0x234567u);
}

TEST(FatalError, ReportNamesMessageModuleAndLine) {
    try {
        fatal_error("Data too long", QUILMAR, 42);
    } catch (const FatalError& error) {
        char* printed = nullptr;
        size_t printed_size = 0;
        std::FILE* console = open_memstream(&printed, &printed_size);
        ASSERT_NE(console, nullptr);
        print_fatal_report(console, error);
        // Closing the stream settles the buffer's address and size; the buffer is then the
        // caller's to free.
        std::fclose(console);
        const std::string report(printed, printed_size);
        std::free(printed);
        EXPECT_EQ(report, "\nData too long\nFile=\"QUILMAR\", Line=42\n");
        return;
    }
    FAIL() << "fatal_error returned";
}

} // namespace
} // namespace quilmar
