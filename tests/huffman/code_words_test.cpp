#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "huffman/code_words.hpp"
#include "reference/bit_writer.hpp"
#include "reference/memory_sink.hpp"

namespace quilmar {
namespace {

using Bytes = std::vector<uint8_t>;

// A code of `length` bits drawn from a running pattern, in the code
// table's form. The bits of its last byte past the code are 0, or with
// `dirty_padding` 1: they are not the code's, and the bit writer leaves
// them out.
std::vector<uint8_t> code_of(unsigned length, uint8_t pattern, bool dirty_padding = false) {
    std::vector<uint8_t> code = {static_cast<uint8_t>(length)};
    for (unsigned i = 0; i < (length + 7) / 8; ++i) {
        code.push_back(static_cast<uint8_t>(pattern * (i + 3) ^ 0x5A));
    }
    if (length % 8 != 0) {
        const auto padding = static_cast<uint8_t>(0xFF >> length % 8);
        code.back() =
            static_cast<uint8_t>(dirty_padding ? code.back() | padding : code.back() & ~padding);
    }
    return code;
}

// Codes of lengths around every boundary of the word writer: a byte, the
// longest code a word holds (56), one past it, and the longest a tree of
// 255 nodes can give.
CodeTable table_with_every_length(bool dirty_padding = false) {
    CodeTable table;
    const unsigned lengths[] = {1,  2,  7,  8,  9,  15, 16, 17,  31, 32,
                                33, 55, 56, 57, 63, 64, 65, 200, 255};
    uint8_t symbol = 10;
    for (const unsigned length : lengths) {
        table[symbol] = code_of(length, symbol, dirty_padding);
        symbol = static_cast<uint8_t>(symbol + 7);
    }
    return table;
}

Bytes bit_writer_bytes(const CodeTable& table, const Bytes& stream) {
    MemorySink sink;
    BitWriter writer(sink);
    writer.put_bits(nullptr, 0, BitsMode::BITS_RESET);
    for (uint8_t byte : stream) {
        writer.put_bits(table[byte].data() + 1, table[byte][0], BitsMode::BITS_WRITE);
    }
    writer.put_bits(nullptr, 0, BitsMode::BITS_FLUSH);
    return sink.bytes;
}

// Every coder: for any processor and the fastest this one runs, each with
// the table of pairs and without, in groups of four codes and of eight.
// Each test holds them all to the bit writer.
struct Coder {
    CoderInstructions instructions;
    CodePairs pairs;
    CodeGroups groups;
};

std::vector<Coder> every_coder() {
    std::vector<Coder> coders;
    for (const auto instructions : {CoderInstructions::ANY_PROCESSOR, CoderInstructions::FASTEST}) {
        for (const auto pairs : {CodePairs::NONE, CodePairs::TABLE}) {
            for (const auto groups : {CodeGroups::FOURS, CodeGroups::EIGHTS}) {
                coders.push_back({instructions, pairs, groups});
            }
        }
    }
    return coders;
}

std::string coder_name(const Coder& coder) {
    return std::string(coder.instructions == CoderInstructions::FASTEST
                           ? "fastest coder"
                           : "coder for any processor") +
           (coder.pairs == CodePairs::TABLE ? " with pairs" : "") +
           (coder.groups == CodeGroups::EIGHTS ? " in eights" : " in fours");
}

// The bytes of `stream` coded by code_stream, and by both short-stream
// coders with a limit that is just enough; each also refuses a limit a byte
// short of `enough` (for a non-empty stream).
void expect_coded_as_the_bit_writer(const CodeWords& words, const CodeTable& table,
                                    const Bytes& stream, size_t enough) {
    const auto len = static_cast<int32_t>(stream.size());
    const Bytes expected = bit_writer_bytes(table, stream);
    Bytes out(expected.size() + CODE_WORDS_SLACK, 0xEE);
    out.resize(words.code_stream(stream.data(), len, out.data()));
    EXPECT_EQ(out, expected);
    for (const auto code_short :
         {&CodeWords::code_short_stream, &CodeWords::code_short_counted_stream}) {
        Bytes short_out(enough + CODE_WORDS_SLACK, 0xEE);
        size_t written = 0;
        ASSERT_TRUE((words.*code_short)(stream.data(), len, enough, short_out.data(), written));
        short_out.resize(written);
        EXPECT_EQ(short_out, expected);
        if (!stream.empty()) {
            EXPECT_FALSE(
                (words.*code_short)(stream.data(), len, enough - 1, short_out.data(), written));
        }
    }
}

TEST(CodeWords, CodesStreamsAsTheBitWriterDoes) {
    for (const bool dirty_padding : {false, true}) {
        const CodeTable table = table_with_every_length(dirty_padding);
        std::vector<Bytes> streams = {{}, {10}, {17}, {24, 24, 24}};
        Bytes every;
        for (int round = 0; round < 3; ++round) {
            for (unsigned symbol = 10; symbol < 10 + 19 * 7; symbol += 7) {
                every.push_back(static_cast<uint8_t>(symbol));
                every.push_back(10); // one bit in between shifts every later code
            }
        }
        streams.push_back(every);
        for (const Coder& coder : every_coder()) {
            SCOPED_TRACE(coder_name(coder) + (dirty_padding ? ", 1 bits after codes" : ""));
            const CodeWords words(table, coder.instructions, coder.pairs, coder.groups);
            for (const Bytes& stream : streams) {
                SCOPED_TRACE("stream of " + std::to_string(stream.size()) + " bytes");
                uint32_t bits = 0;
                ASSERT_TRUE(
                    words.coded_bits(stream.data(), static_cast<int32_t>(stream.size()), bits));
                EXPECT_EQ((bits + 7) / 8, bit_writer_bytes(table, stream).size());
                // The longest code has 255 bits: a stream of n bytes is short
                // enough for any limit of at least 255 n bits.
                expect_coded_as_the_bit_writer(words, table, stream, (stream.size() * 255 + 7) / 8);
            }
        }
    }
}

// Codes of 1 to 14 bits, four of which always fit a word together, of 1
// to 28 bits, two of which do, and of 1 to 29 bits, which go one at a
// time: streams of every length from 0 to 64 around the groups of four
// and two, and a long one. The codes have 1 bits after them in their last
// bytes, which no group may take along.
TEST(CodeWords, ShortCodesGoInGroupsAsTheBitWriterWritesThem) {
    for (const unsigned longest : {14u, 28u, 29u}) {
        CodeTable table;
        for (unsigned length = 1; length <= longest; ++length) {
            table[length] = code_of(length, static_cast<uint8_t>(length * 37), true);
        }
        for (const Coder& coder : every_coder()) {
            SCOPED_TRACE(coder_name(coder) + ", longest " + std::to_string(longest));
            const CodeWords words(table, coder.instructions, coder.pairs, coder.groups);
            Bytes stream;
            for (int n = 0; n <= 64; ++n) {
                SCOPED_TRACE(std::to_string(n) + " bytes");
                expect_coded_as_the_bit_writer(words, table, stream,
                                               (stream.size() * longest + 7) / 8);
                stream.push_back(static_cast<uint8_t>(1 + (n * 7) % longest));
            }
            Bytes long_stream;
            for (int n = 0; n < 5000; ++n) {
                long_stream.push_back(static_cast<uint8_t>(1 + (n * n + 3 * n) % longest));
            }
            expect_coded_as_the_bit_writer(words, table, long_stream,
                                           (long_stream.size() * longest + 7) / 8);
            // A byte without a code anywhere in a group is noticed: each
            // place of a group of four, and the last bytes after the groups.
            for (const size_t len : {size_t{63}, size_t{65}}) {
                for (const size_t at :
                     {size_t{0}, size_t{5}, size_t{22}, size_t{31}, len - 3, len - 2, len - 1}) {
                    Bytes with_gap(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(len));
                    with_gap[at] = 200;
                    Bytes out(len * longest / 8 + 1 + CODE_WORDS_SLACK);
                    size_t written = 0;
                    EXPECT_FALSE(words.code_short_stream(with_gap.data(), static_cast<int32_t>(len),
                                                         out.size() - CODE_WORDS_SLACK, out.data(),
                                                         written))
                        << "no code at " << at << " of " << len;
                }
            }
        }
    }
}

// Groups of eight codes that just fit a word (56 bits), that just do not,
// whose first four fill a word alone, and of the longest codes, each from
// every bit offset that a first group leaves, and followed by every tail
// of up to seven codes: byte value n has a code of n bits, 1 to 14.
TEST(CodeWords, GroupsOfEightAroundAWordAreCodedAsTheBitWriterWritesThem) {
    CodeTable table;
    for (unsigned length = 1; length <= 14; ++length) {
        table[length] = code_of(length, static_cast<uint8_t>(length * 53), true);
    }
    const Bytes groups[] = {
        {7, 7, 7, 7, 7, 7, 7, 7},         {7, 7, 7, 7, 7, 7, 7, 8},
        {14, 14, 14, 14, 1, 1, 1, 1},     {1, 1, 1, 1, 14, 14, 14, 13},
        {14, 14, 14, 14, 14, 14, 14, 14},
    };
    for (const Coder& coder : every_coder()) {
        SCOPED_TRACE(coder_name(coder));
        const CodeWords words(table, coder.instructions, coder.pairs, coder.groups);
        for (uint8_t offset = 0; offset < 8; ++offset) {
            for (const Bytes& group : groups) {
                for (uint8_t tail = 0; tail < 8; ++tail) {
                    Bytes stream(7, 1);
                    stream.push_back(static_cast<uint8_t>(1 + offset));
                    for (const uint8_t byte : group) {
                        stream.push_back(byte);
                    }
                    stream.resize(stream.size() + tail, static_cast<uint8_t>(14 - tail));
                    SCOPED_TRACE(testing::PrintToString(stream));
                    expect_coded_as_the_bit_writer(words, table, stream,
                                                   (stream.size() * 14 + 7) / 8);
                }
            }
        }
    }
}

// A run of streams of every length up to 70 around the groups of eight,
// four and two, each coded onto a byte of its own right after the one
// before, as the bit writer writes it alone. The codes are those of every
// length (the loops that ask as they go) and short ones (the loops made
// for a joining of fours, eights and pairs).
TEST(CodeWords, RunsOfStreamsComeOutAsEachAlone) {
    CodeTable short_codes;
    for (unsigned length = 1; length <= 14; ++length) {
        short_codes[length] = code_of(length, static_cast<uint8_t>(length * 37), true);
    }
    struct Codes {
        const char* name;
        CodeTable table;
        std::vector<uint8_t> values;
    };
    const Codes codes[] = {
        {"every length", table_with_every_length(true), {10, 17, 24, 31, 45, 94, 101, 136}},
        {"short codes", short_codes, {1, 2, 5, 7, 8, 9, 13, 14}},
    };
    for (const Codes& c : codes) {
        std::vector<Bytes> streams;
        for (size_t len = 0; len <= 70; ++len) {
            Bytes stream;
            for (size_t i = 0; i < len; ++i) {
                stream.push_back(c.values[(len * 3 + i * i) % c.values.size()]);
            }
            streams.push_back(stream);
        }
        unsigned longest = 0;
        for (const uint8_t value : c.values) {
            longest = std::max<unsigned>(longest, c.table[value][0]);
        }
        std::vector<CodeWords::RunStream> run;
        size_t room_needed = CODE_WORDS_SLACK;
        size_t limit = 0;
        for (const Bytes& stream : streams) {
            run.push_back({stream.data(), static_cast<int32_t>(stream.size())});
            room_needed += (stream.size() * longest + 7) / 8;
            limit = std::max(limit, (stream.size() * longest + 7) / 8);
        }
        for (const Coder& coder : every_coder()) {
            SCOPED_TRACE(std::string(c.name) + ", " + coder_name(coder));
            const CodeWords words(c.table, coder.instructions, coder.pairs, coder.groups);
            Bytes out(room_needed, 0xEE);
            std::vector<size_t> written(run.size());
            ASSERT_EQ(words.code_counted_run(run.data(), static_cast<int32_t>(run.size()), limit,
                                             out.data(), out.size(), written.data()),
                      static_cast<int32_t>(run.size()));
            size_t at = 0;
            for (size_t k = 0; k < streams.size(); ++k) {
                const Bytes expected = bit_writer_bytes(c.table, streams[k]);
                ASSERT_EQ(written[k], expected.size()) << "stream " << k;
                EXPECT_EQ(Bytes(out.begin() + static_cast<ptrdiff_t>(at),
                                out.begin() + static_cast<ptrdiff_t>(at + written[k])),
                          expected)
                    << "stream " << k;
                at += written[k];
            }
        }
    }
}

// A run stops before the stream that might pass the limit, and before the
// one whose longest output and the slack would pass the room left; the
// streams before it are coded.
TEST(CodeWords, RunsStopBeforeAStreamThatMightNotFit) {
    CodeTable table;
    table[1] = code_of(9, 1);
    const Bytes eight(8, 1);
    const Bytes nine(9, 1);
    const CodeWords::RunStream run[] = {
        {eight.data(), 8}, {eight.data(), 8}, {nine.data(), 9}, {eight.data(), 8}};
    struct Case {
        const char* name;
        size_t limit;
        size_t room;
        int32_t coded;
    };
    const Case cases[] = {
        {"all fit", 11, 9 + 9 + 11 + 9 + CODE_WORDS_SLACK, 4},
        {"the third might pass the limit", 10, 1000, 2},
        {"no room for the last", 11, 9 + 9 + 11 + 9 + CODE_WORDS_SLACK - 1, 3},
        {"room for the first alone", 11, 9 + 9 + CODE_WORDS_SLACK - 1, 1},
        {"no room at all", 11, 9 + CODE_WORDS_SLACK - 1, 0},
    };
    for (const Coder& coder : every_coder()) {
        SCOPED_TRACE(coder_name(coder));
        const CodeWords words(table, coder.instructions, coder.pairs, coder.groups);
        for (const Case& c : cases) {
            // Every byte has the longest code, so each stream takes all
            // the room it might: 9 bytes for 8, 11 for 9.
            Bytes out(c.room, 0xEE);
            size_t written[4] = {};
            EXPECT_EQ(words.code_counted_run(run, 4, c.limit, out.data(), out.size(), written),
                      c.coded)
                << c.name;
            for (int32_t k = 0; k < c.coded; ++k) {
                EXPECT_EQ(written[k], run[k].len == 8 ? 9u : 11u) << c.name << ", stream " << k;
            }
        }
    }
}

// Groups of eight are worth it for codes of at most 5 bits on average over
// the bytes to code; values not coded do not count.
TEST(CodeWords, GroupsOfEightAreChosenForShortCodes) {
    CodeTable table;
    table[1] = code_of(4, 1);
    table[2] = code_of(6, 2);
    table[3] = code_of(9, 3);
    ByteCounts counts{};
    counts[1] = 1;
    counts[2] = 1;
    counts[200] = 1000; // no code: the font's counts never give this
    EXPECT_EQ(CodeWords::groups_worth_joining(table, counts), CodeGroups::EIGHTS) << "mean 5";
    counts[3] = 1;
    EXPECT_EQ(CodeWords::groups_worth_joining(table, counts), CodeGroups::FOURS) << "mean 6.33";
    counts[1] = 5;
    EXPECT_EQ(CodeWords::groups_worth_joining(table, counts), CodeGroups::EIGHTS) << "mean 5";
    counts[1] = 4;
    EXPECT_EQ(CodeWords::groups_worth_joining(table, counts), CodeGroups::FOURS) << "mean 5.17";
}

TEST(CodeWords, StreamWithAByteWithoutCodeIsRefused) {
    const CodeTable table = table_with_every_length();
    for (const Coder& coder : every_coder()) {
        SCOPED_TRACE(coder_name(coder));
        const CodeWords words(table, coder.instructions, coder.pairs, coder.groups);
        const Bytes stream = {10, 17, 11, 24};
        uint32_t bits = 0;
        EXPECT_FALSE(words.coded_bits(stream.data(), 4, bits));
        EXPECT_TRUE(words.coded_bits(stream.data(), 2, bits));
        EXPECT_EQ(bits, 1u + 2u);
        Bytes out(4 * 32 + CODE_WORDS_SLACK);
        size_t written = 0;
        EXPECT_FALSE(words.code_short_stream(stream.data(), 4, 4 * 32, out.data(), written));
        EXPECT_TRUE(words.code_short_stream(stream.data(), 2, 4 * 32, out.data(), written));
    }
}

// The table of pairs is made for many bytes to code, and only while the
// pairs that can come fill at most 128 KB of its cache lines: n coded
// values fill n rows, in each as many lines of 8 words as the values reach.
TEST(CodeWords, PairsAreMadeForManyBytesOfFewValues) {
    struct Case {
        const char* name;
        unsigned values;
        unsigned step; // between coded byte values
        uint64_t bytes_to_code;
        CodePairs expected;
    };
    const uint64_t MANY = uint64_t{1} << 20;
    const Case cases[] = {
        {"64 values side by side", 64, 1, MANY, CodePairs::TABLE},
        {"64 values, too few bytes", 64, 1, MANY - 1, CodePairs::NONE},
        {"128 values side by side, just in", 128, 1, MANY, CodePairs::TABLE},
        {"129 values side by side", 129, 1, MANY, CodePairs::NONE},
        {"64 values over all lines, just in", 64, 4, MANY, CodePairs::TABLE},
        {"96 values over 24 lines", 96, 2, MANY, CodePairs::NONE},
        {"250 values", 250, 1, uint64_t{1} << 40, CodePairs::NONE},
    };
    for (const Case& c : cases) {
        CodeTable table;
        for (unsigned k = 0; k < c.values; ++k) {
            table[k * c.step] = code_of(8, static_cast<uint8_t>(k));
        }
        EXPECT_EQ(CodeWords::pairs_worth_making(table, c.bytes_to_code), c.expected) << c.name;
    }
}

} // namespace
} // namespace quilmar
