// Codes whole symbol streams at a time: each byte value's code is kept as
// one word, and bits gather in a 64-bit buffer that is stored eight bytes
// at a time, so a code costs a few instructions instead of a call per
// code byte. The bytes come out as the bit writer would write them for the
// same stream: most significant bit first, the last byte padded with 0 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "huffman/code_table.hpp"
#include "huffman/code_tree.hpp"

namespace quilmar {

// Room a coded stream needs beyond its own bytes: the last store writes a
// whole word.
inline constexpr size_t CODE_WORDS_SLACK = 8;

// Which instructions the coder may use: those of any processor of its
// kind, or the fastest that the running one has (on x86-64, shifts by a
// count in any register, with BMI2, an AND with one operand inverted into
// a third register, with BMI1, and stores in the other byte order, with
// MOVBE). Both give the same bytes.
enum class CoderInstructions { ANY_PROCESSOR, FASTEST };

// Whether the coder also makes a table of the codes of every pair of byte
// values, so that one look and one shift cover two bytes. The table has
// 65536 words, half a megabyte: it pays for its making only when many
// bytes are coded, and for its room in the caches only when the pairs that
// can come lie in few of its cache lines, that is when few byte values
// have codes (pairs_worth_making). Both give the same bytes.
enum class CodePairs { NONE, TABLE };

// Whether two groups of four codes that fit a word together are put into
// the bit buffer in one step, as most do where the codes are short. That
// spares a step for every eight bytes, but each group of eight is tested,
// and the processor guesses that test wrong for each that does not fit:
// it pays only where nearly all fit (groups_worth_joining). Both give the
// same bytes.
enum class CodeGroups { FOURS, EIGHTS };

class CodeWords {
  public:
    // Keeps a reference to `table` for the few codes too long for a word.
    explicit CodeWords(const CodeTable& table,
                       CoderInstructions instructions = CoderInstructions::FASTEST,
                       CodePairs pairs = CodePairs::NONE, CodeGroups groups = CodeGroups::FOURS);

    // The pairs for a coder of `table` that is to code `bytes_to_code`
    // bytes in all.
    static CodePairs pairs_worth_making(const CodeTable& table, uint64_t bytes_to_code);

    // The groups for a coder of `table` that is to code bytes of these
    // counts.
    static CodeGroups groups_worth_joining(const CodeTable& table, const ByteCounts& counts);

    // The stream's length in bits once coded; false when a byte of it has
    // no code.
    bool coded_bits(const uint8_t* stream, int32_t stream_len, uint32_t& bits) const;

    // Codes a stream whose bytes all have codes into `out`, which has room
    // for the coded bytes and CODE_WORDS_SLACK more; returns the bytes
    // written.
    size_t code_stream(const uint8_t* stream, int32_t stream_len, uint8_t* out) const;

    // For a stream too short to pass `limit` coded bytes whatever its
    // bytes: codes it as code_stream does, in one walk that also checks
    // that every byte has a code, and returns true. False, with `out`
    // holding nothing of use, for a longer stream or a byte without a code:
    // those take coded_bits first.
    bool code_short_stream(const uint8_t* stream, int32_t stream_len, size_t limit, uint8_t* out,
                           size_t& written) const;

    // As code_short_stream, for a stream whose every byte was counted into
    // the code, so has one: no byte is tested. False, with `out` holding
    // nothing of use, for a stream that might pass `limit`.
    bool code_short_counted_stream(const uint8_t* stream, int32_t stream_len, size_t limit,
                                   uint8_t* out, size_t& written) const;

    // One stream of a run to code.
    struct RunStream {
        const uint8_t* bytes = nullptr;
        int32_t len = 0;
    };

    // Codes a run of streams whose every byte was counted into the code
    // one after the other into `out`, each starting on a byte boundary, so
    // each comes out as code_short_counted_stream codes it alone, with one
    // set-up for the whole run. Stops before the first stream that might
    // pass `limit` coded bytes (that one takes coded_bits and code_stream,
    // as a long stream always has), or whose longest output and
    // CODE_WORDS_SLACK would pass the `room` left in `out`. Returns the
    // number of streams coded, each one's bytes in written[k].
    int32_t code_counted_run(const RunStream* streams, int32_t count, size_t limit, uint8_t* out,
                             size_t room, size_t* written) const;

  private:
    // Longest code held in a word: with fewer than 8 bits pending, it still
    // fits the 64-bit buffer.
    static constexpr unsigned WORD_CODE_BITS = 56;

    static constexpr size_t PAIR_COUNT = 65536;
    // Coding this many bytes with the table of pairs saves more than
    // making it costs.
    static constexpr uint64_t PAIRS_PAY_FROM = uint64_t{1} << 20;
    // The most room the pairs that can come may take in the caches: well
    // within a core's own second-level cache, beside the streams passing
    // through it. Half a megabyte of pairs (250 byte values) codes slower
    // than a byte at a time; 32 KB (64 values) faster.
    static constexpr size_t PAIR_CACHE_BYTES_AT_MOST = 128 * 1024;

    // Codes of at most this mean length (in bits, over the bytes to code)
    // leave eight of them 16 bits to spare in a word on average: fonts of
    // real outlines, of 3.8 to 4.6 bits, see fewer than one group in 70 go
    // over. Fonts of 5.6 to 6.4 bits see one in 20 to one in 7 go over,
    // and one of 6.4 bits codes faster in fours.
    static constexpr uint64_t EIGHTS_MEAN_BITS_AT_MOST = 5;

    // The bit buffer of a stream or of a run of streams, for the coder's
    // instructions.
    template <CoderInstructions I> class WordBuffer;

    void make_pairs();
    // Whether a stream of stream_len bytes stays within `limit` coded bytes
    // whatever its bytes.
    bool surely_within(int32_t stream_len, size_t limit) const;
    // The most bytes a stream of stream_len bytes can take coded.
    uint64_t longest_bytes(int32_t stream_len) const;
    // The two short-stream calls: false when the stream may not fit, or
    // (with TEST_CODES) when a byte has no code.
    template <bool TEST_CODES>
    bool code_within(const uint8_t* stream, int32_t stream_len, size_t limit, uint8_t* out,
                     size_t& written) const;
    // With TEST_CODES, all_coded tells whether every byte had a code;
    // without, it is left alone.
    template <bool TEST_CODES>
    size_t code(const uint8_t* stream, int32_t stream_len, uint8_t* out, bool& all_coded) const;
    // How the coding loops join codes, where four codes always fit a word:
    // looked up alone or in pairs, and put in fours or in eights. ANY
    // decides as it goes, for any codes.
    enum class Joining { ANY, WORD_FOURS, WORD_EIGHTS, PAIR_FOURS, PAIR_EIGHTS };

    // A stream's codes into the buffer; with TEST_CODES, a byte without a
    // code clears the HAS_CODE bit of has_codes.
    template <bool TEST_CODES, Joining J, CoderInstructions I>
    void put_stream(WordBuffer<I>& buffer, const uint8_t* stream, int32_t stream_len,
                    uint64_t& has_codes) const;
    template <CoderInstructions I, bool TEST_CODES, Joining J>
    size_t joined_stream(const uint8_t* stream, int32_t stream_len, uint8_t* out,
                         bool& all_coded) const;
    // The coding loops, compiled once for any processor and once with
    // BMI1, BMI2 and MOVBE.
    template <CoderInstructions I, bool TEST_CODES>
    size_t code_loops(const uint8_t* stream, int32_t stream_len, uint8_t* out,
                      bool& all_coded) const;
    template <CoderInstructions I, Joining J>
    int32_t joined_run(const RunStream* streams, int32_t count, size_t limit, uint8_t* out,
                       size_t room, size_t* written) const;
    template <CoderInstructions I>
    int32_t run_loops(const RunStream* streams, int32_t count, size_t limit, uint8_t* out,
                      size_t room, size_t* written) const;
    int32_t run_with_any(const RunStream* streams, int32_t count, size_t limit, uint8_t* out,
                         size_t room, size_t* written) const;
#if defined(__x86_64__)
    int32_t run_with_bmi2_movbe(const RunStream* streams, int32_t count, size_t limit, uint8_t* out,
                                size_t room, size_t* written) const;
#endif
    template <bool TEST_CODES>
    size_t code_with_any(const uint8_t* stream, int32_t stream_len, uint8_t* out,
                         bool& all_coded) const;
#if defined(__x86_64__)
    template <bool TEST_CODES>
    size_t code_with_bmi2_movbe(const uint8_t* stream, int32_t stream_len, uint8_t* out,
                                bool& all_coded) const;
#endif

    const CodeTable& table_;
    bool fast_instructions_ = false; // code_with_bmi2_movbe for every stream
    bool eights_ = false;            // CodeGroups::EIGHTS
    unsigned longest_ = 0;           // the longest code's length
    Joining joining_ = Joining::ANY;
    // A word of a code of at most WORD_CODE_BITS bits: the code in the top
    // bits, HAS_CODE and the length in the low byte; 0 for any other byte.
    static constexpr uint64_t HAS_CODE = 0x40;
    static constexpr uint64_t SHIFT_MASK = 0x3F;
    static constexpr uint64_t CODE_BITS = ~uint64_t{0xFF};
    std::array<uint64_t, 256> words_{};
    std::array<uint16_t, 256> lengths_{}; // 0: no code
    // With CodePairs::TABLE and codes of which two fit a word: per two
    // bytes as they lie in the stream (read as one native 16-bit number),
    // both codes joined in a word of the same form; 0 when either byte has
    // no code. Otherwise null.
    std::unique_ptr<uint64_t[]> pairs_;
};

} // namespace quilmar
