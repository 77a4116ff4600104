#include "huffman/code_words.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "processor/processor_features.hpp"

namespace quilmar {
namespace {

void store_be64(uint8_t* out, uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(out, &word, sizeof word);
}

// Of the low six bits of a count of bits, those of its whole bytes: eight
// times their number.
template <CoderInstructions I>
[[gnu::always_inline]] inline uint64_t whole_byte_bits(uint64_t bits) {
    return bits & 0x38;
}

#if defined(__x86_64__)
// With BMI1 one instruction that leaves the count as it is, so no copy of
// it is made first. It is written out here because the shared loops that
// call it carry no target of their own for the compiler's intrinsics.
template <>
[[gnu::always_inline]] inline uint64_t whole_byte_bits<CoderInstructions::FASTEST>(uint64_t bits) {
    uint64_t whole = 0;
    asm("andn %[bits], %[not_mask], %[whole]"
        : [whole] "=r"(whole)
        : [bits] "r"(bits), [not_mask] "r"(~uint64_t{0x38})
        : "cc");
    return whole;
}
#endif

// Two bytes of a stream as the index of their pair.
[[gnu::always_inline]] inline uint16_t pair_at(const uint8_t* two) {
    uint16_t index = 0;
    std::memcpy(&index, two, sizeof index);
    return index;
}

// The groups of four bytes from i on, then a last four; the index past
// them. join_four joins the codes of four bytes, and put_four puts them;
// with `eights`, put_eight puts two joined fours, together where they fit,
// eight bytes a round. In fours the rounds take sixteen bytes, then a last
// eight: the loop's own steps and the reload of what it keeps on the stack
// come half as often.
template <typename JoinFour, typename PutFour, typename PutEight>
[[gnu::always_inline]] inline int32_t
put_groups(const uint8_t* stream, int32_t stream_len, int32_t i, bool eights,
           const JoinFour& join_four, const PutFour& put_four, const PutEight& put_eight) {
    if (eights) {
        for (; stream_len - i >= 8; i += 8) {
            put_eight(join_four(stream + i), join_four(stream + i + 4));
        }
    } else {
        for (; stream_len - i >= 16; i += 16) {
            put_four(join_four(stream + i));
            put_four(join_four(stream + i + 4));
            put_four(join_four(stream + i + 8));
            put_four(join_four(stream + i + 12));
        }
        if (stream_len - i >= 8) {
            put_four(join_four(stream + i));
            put_four(join_four(stream + i + 4));
            i += 8;
        }
    }
    if (stream_len - i >= 4) {
        put_four(join_four(stream + i));
        i += 4;
    }
    return i;
}

} // namespace

// Bits gathered from the most significant end; fewer than 8 stay pending
// after each code, and every byte is stored as soon as it is complete.
template <CoderInstructions I> class CodeWords::WordBuffer {
  public:
    explicit WordBuffer(uint8_t* out) : start_(out), out_(out) {}

    // Up to 56 bits, in the top bits of `code`, 0 bits below; their count
    // is the low six bits of `length`, whatever its other bits are, so a
    // sum of code words gives it unmasked. The pending bits and that count
    // stay below 64 together, so the low six bits of their sum are exact,
    // and each use of it takes only those.
    [[gnu::always_inline]] void put(uint64_t code, uint64_t length) {
        pending_ |= code >> pending_bits_;
        const uint64_t bits = pending_bits_ + length;
        store_be64(out_, pending_);
        const uint64_t whole_bits = whole_byte_bits<I>(bits);
        pending_ <<= whole_bits;
        out_ += whole_bits / 8;
        pending_bits_ = bits & 7;
    }

    // The bytes written; a partly filled last byte is already stored, with
    // 0 bits after its code bits.
    size_t length() const { return static_cast<size_t>(out_ - start_) + (pending_bits_ > 0); }

    // Ends a stream of a run: its bytes, after which the next one starts.
    size_t end_stream() {
        const size_t written = length();
        out_ += pending_bits_ > 0;
        start_ = out_;
        pending_ = 0;
        pending_bits_ = 0;
        return written;
    }

  private:
    uint8_t* start_;
    uint8_t* out_;
    uint64_t pending_ = 0;
    uint64_t pending_bits_ = 0;
};

CodeWords::CodeWords(const CodeTable& table, CoderInstructions instructions, CodePairs pairs,
                     CodeGroups groups)
    : table_(table),
      fast_instructions_(instructions == CoderInstructions::FASTEST && PROCESSOR_HAS_BMI1 &&
                         PROCESSOR_HAS_BMI2 && PROCESSOR_HAS_MOVBE),
      eights_(groups == CodeGroups::EIGHTS) {
    for (size_t symbol = 0; symbol < table.size(); ++symbol) {
        const auto& code = table[symbol];
        if (code.empty()) {
            continue;
        }
        const unsigned length = code[0];
        lengths_[symbol] = static_cast<uint16_t>(length);
        longest_ = std::max(longest_, length);
        if (length == 0 || length > WORD_CODE_BITS) {
            continue;
        }
        uint64_t word = 0;
        for (unsigned i = 0; i < (length + 7) / 8; ++i) {
            word |= static_cast<uint64_t>(code[1 + i]) << (56 - 8 * i);
        }
        // The bits of the last code byte past the code are not the code's.
        words_[symbol] = (word & ~uint64_t{0} << (64 - length)) | HAS_CODE | length;
    }
    if (pairs == CodePairs::TABLE && 2 * longest_ <= WORD_CODE_BITS) {
        make_pairs();
    }
    if (4 * longest_ <= WORD_CODE_BITS) {
        joining_ = pairs_ ? (eights_ ? Joining::PAIR_EIGHTS : Joining::PAIR_FOURS)
                          : (eights_ ? Joining::WORD_EIGHTS : Joining::WORD_FOURS);
    }
}

// The pairs of one high byte value are a row of 256 words, 32 cache lines
// of 64 bytes; a row's pairs that can come lie in as many of its lines as
// the coded byte values fill, and only the rows of coded values are read.
CodePairs CodeWords::pairs_worth_making(const CodeTable& table, uint64_t bytes_to_code) {
    constexpr size_t WORDS_A_LINE = 64 / sizeof(uint64_t);
    std::array<bool, 256 / WORDS_A_LINE> line_used{};
    size_t coded_values = 0;
    for (size_t value = 0; value < table.size(); ++value) {
        if (!table[value].empty()) {
            ++coded_values;
            line_used[value / WORDS_A_LINE] = true;
        }
    }
    const auto lines_a_row =
        static_cast<size_t>(std::count(line_used.begin(), line_used.end(), true));
    const bool few_lines = coded_values * lines_a_row * 64 <= PAIR_CACHE_BYTES_AT_MOST;
    return bytes_to_code >= PAIRS_PAY_FROM && few_lines ? CodePairs::TABLE : CodePairs::NONE;
}

CodeGroups CodeWords::groups_worth_joining(const CodeTable& table, const ByteCounts& counts) {
    uint64_t bits = 0;
    uint64_t bytes = 0;
    for (size_t value = 0; value < table.size(); ++value) {
        if (!table[value].empty()) {
            bits += uint64_t{counts[value]} * table[value][0];
            bytes += counts[value];
        }
    }
    return bits <= EIGHTS_MEAN_BITS_AT_MOST * bytes ? CodeGroups::EIGHTS : CodeGroups::FOURS;
}

// The second code goes behind the first as the coding loops join them;
// the low bytes of both add up to the pair's length, with HAS_CODE kept
// only when both have it. A pair's index is its two bytes read as one
// native number, so the pairs of one high byte lie side by side: a high
// byte without a code clears its 256 at once. Without room for the table
// the coder goes a byte at a time, which gives the same bytes.
void CodeWords::make_pairs() {
    pairs_.reset(new (std::nothrow) uint64_t[PAIR_COUNT]);
    if (!pairs_) {
        return;
    }
    constexpr bool LOW_BYTE_FIRST = std::endian::native == std::endian::little;
    for (unsigned high = 0; high < 256; ++high) {
        uint64_t* row = &pairs_[high << 8];
        const uint64_t high_word = words_[high];
        if ((high_word & HAS_CODE) == 0) {
            std::fill_n(row, 256, uint64_t{0});
            continue;
        }
        for (unsigned low = 0; low < 256; ++low) {
            const uint64_t w0 = LOW_BYTE_FIRST ? words_[low] : high_word;
            const uint64_t w1 = LOW_BYTE_FIRST ? high_word : words_[low];
            const uint64_t joined =
                ((w0 | w1 >> (w0 & SHIFT_MASK)) & CODE_BITS) | ((w0 + w1) & SHIFT_MASK) | HAS_CODE;
            row[low] = (w0 & w1 & HAS_CODE) != 0 ? joined : 0;
        }
    }
}

// A byte without a code adds no bits and clears all_coded. While four (or
// two) codes together fit a word, they are joined first, from two (or one)
// looks in the table of pairs where there is one; two such groups of four
// that fit a word together, as nearly all do, are joined again and put in
// one go: the buffer's steps, which each wait on the one before, are
// fewer. A word holds its code at the top and its length below, so one
// load gives both; a shift takes only the low six bits of its count, so
// the word itself, or the sum of two, is the count that moves the next
// code past it, and the low bytes it leaves behind are cleared once for
// the whole group. The HAS_CODE bits are gathered in a register, so that
// no flag is kept in memory; a stream known to have every code skips that.
template <bool TEST_CODES, CodeWords::Joining J, CoderInstructions I>
[[gnu::always_inline]] inline void
CodeWords::put_stream(WordBuffer<I>& buffer, const uint8_t* stream, int32_t stream_len,
                      [[maybe_unused]] uint64_t& has_codes) const {
    // Four codes joined: their bits at the top of `code`, and the sum of
    // their words, whose low six bits are the four lengths' sum.
    struct Four {
        uint64_t code;
        uint64_t lengths;
    };
    const auto put_four = [&](const Four& four) {
        buffer.put(four.code & CODE_BITS, four.lengths);
    };
    // The low byte of the two fours' words summed is the eight lengths'
    // sum, below 256 as four codes fit a word: the HAS_CODE bits of eight
    // codes, or of four pairs, add up to a multiple of 256. Each missing
    // code (or pair) takes 64 from it, which leaves it at most the bits of
    // the codes there are, or past a word: the stream is refused then, and
    // no store goes further than its codes would.
    const auto put_eight = [&](const Four& first, const Four& second) {
        const uint64_t lengths = first.lengths + second.lengths;
        if ((lengths & 0xFF) <= WORD_CODE_BITS) [[likely]] {
            buffer.put((first.code | second.code >> (first.lengths & SHIFT_MASK)) & CODE_BITS,
                       lengths);
        } else {
            put_four(first);
            put_four(second);
        }
    };
    // A known joining decides these while compiling; Joining::ANY asks.
    constexpr bool KNOWN = J != Joining::ANY;
    const bool use_pairs =
        KNOWN ? J == Joining::PAIR_FOURS || J == Joining::PAIR_EIGHTS : pairs_ != nullptr;
    const bool fours_fit = KNOWN || 4 * longest_ <= WORD_CODE_BITS;
    const bool eights = KNOWN ? J == Joining::WORD_EIGHTS || J == Joining::PAIR_EIGHTS : eights_;
    int32_t i = 0;
    if (use_pairs) {
        const uint64_t* pairs = pairs_.get();
        if (fours_fit) {
            const auto join_four = [&](const uint8_t* four) {
                const uint64_t first = pairs[pair_at(four)];
                const uint64_t second = pairs[pair_at(four + 2)];
                if constexpr (TEST_CODES) {
                    has_codes &= first & second;
                }
                return Four{first | second >> (first & SHIFT_MASK), first + second};
            };
            i = put_groups(stream, stream_len, i, eights, join_four, put_four, put_eight);
        }
    } else if (fours_fit) {
        const auto join_four = [&](const uint8_t* four) {
            const uint64_t w0 = words_[four[0]];
            const uint64_t w1 = words_[four[1]];
            const uint64_t w2 = words_[four[2]];
            const uint64_t w3 = words_[four[3]];
            if constexpr (TEST_CODES) {
                has_codes &= (w0 & w1) & (w2 & w3);
            }
            const uint64_t first_two = w0 | w1 >> (w0 & SHIFT_MASK);
            const uint64_t last_two = w2 | w3 >> (w2 & SHIFT_MASK);
            const uint64_t first_length = w0 + w1;
            return Four{first_two | last_two >> (first_length & SHIFT_MASK),
                        first_length + w2 + w3};
        };
        i = put_groups(stream, stream_len, i, eights, join_four, put_four, put_eight);
    }
    // The pairs left, then the bytes: where four codes always fit a word,
    // at most three bytes are left, a pair and a byte, tested once each.
    const auto put_looked_up_pair = [&](const uint8_t* two) {
        const uint64_t pair = pairs_[pair_at(two)];
        if constexpr (TEST_CODES) {
            has_codes &= pair;
        }
        buffer.put(pair & CODE_BITS, pair);
    };
    const auto put_joined_pair = [&](const uint8_t* two) {
        const uint64_t first = words_[two[0]];
        const uint64_t second = words_[two[1]];
        if constexpr (TEST_CODES) {
            has_codes &= first & second;
        }
        buffer.put((first | second >> (first & SHIFT_MASK)) & CODE_BITS, first + second);
    };
    if constexpr (KNOWN) {
        if (stream_len - i >= 2) {
            if (use_pairs) {
                put_looked_up_pair(stream + i);
            } else {
                put_joined_pair(stream + i);
            }
            i += 2;
        }
        if (i < stream_len) {
            const uint64_t word = words_[stream[i]];
            if constexpr (TEST_CODES) {
                has_codes &= word;
            }
            buffer.put(word & CODE_BITS, word);
        }
        return;
    }
    if (use_pairs) {
        for (; stream_len - i >= 2; i += 2) {
            put_looked_up_pair(stream + i);
        }
    } else if (2 * longest_ <= WORD_CODE_BITS) {
        for (; stream_len - i >= 2; i += 2) {
            put_joined_pair(stream + i);
        }
    }
    for (; i < stream_len; ++i) {
        const uint8_t symbol = stream[i];
        const uint32_t length = lengths_[symbol];
        if constexpr (TEST_CODES) {
            has_codes &= length != 0 ? HAS_CODE : 0;
        }
        if (length <= WORD_CODE_BITS) {
            buffer.put(words_[symbol] & CODE_BITS, length);
            continue;
        }
        // A long code goes a code byte at a time.
        const auto& code = table_[symbol];
        for (unsigned done = 0; done < length; done += 8) {
            const unsigned take = length - done < 8 ? length - done : 8;
            buffer.put(static_cast<uint64_t>(code[1 + done / 8] >> (8 - take)) << (64 - take),
                       take);
        }
    }
}

template <CoderInstructions I, bool TEST_CODES, CodeWords::Joining J>
[[gnu::always_inline]] inline size_t CodeWords::joined_stream(const uint8_t* stream,
                                                              int32_t stream_len, uint8_t* out,
                                                              bool& all_coded) const {
    WordBuffer<I> buffer(out);
    uint64_t has_codes = HAS_CODE;
    put_stream<TEST_CODES, J>(buffer, stream, stream_len, has_codes);
    if constexpr (TEST_CODES) {
        all_coded = has_codes != 0;
    }
    return buffer.length();
}

// The loops made for the coder's joining, which tests none of its choices
// as it goes.
template <CoderInstructions I, bool TEST_CODES>
[[gnu::always_inline]] inline size_t CodeWords::code_loops(const uint8_t* stream,
                                                           int32_t stream_len, uint8_t* out,
                                                           bool& all_coded) const {
    switch (joining_) {
    case Joining::WORD_FOURS:
        return joined_stream<I, TEST_CODES, Joining::WORD_FOURS>(stream, stream_len, out,
                                                                 all_coded);
    case Joining::WORD_EIGHTS:
        return joined_stream<I, TEST_CODES, Joining::WORD_EIGHTS>(stream, stream_len, out,
                                                                  all_coded);
    case Joining::PAIR_FOURS:
        return joined_stream<I, TEST_CODES, Joining::PAIR_FOURS>(stream, stream_len, out,
                                                                 all_coded);
    case Joining::PAIR_EIGHTS:
        return joined_stream<I, TEST_CODES, Joining::PAIR_EIGHTS>(stream, stream_len, out,
                                                                  all_coded);
    case Joining::ANY:
        break;
    }
    return joined_stream<I, TEST_CODES, Joining::ANY>(stream, stream_len, out, all_coded);
}

// The streams of a run share one bit buffer, each started on a byte of its
// own; the room test comes before any of a stream's bytes is stored. The
// loops are made for the run's joining, so that a stream takes no test of
// the coder's choices.
template <CoderInstructions I, CodeWords::Joining J>
[[gnu::always_inline]] inline int32_t CodeWords::joined_run(const RunStream* streams, int32_t count,
                                                            size_t limit, uint8_t* out, size_t room,
                                                            size_t* written) const {
    WordBuffer<I> buffer(out);
    uint64_t has_codes = HAS_CODE;
    int32_t k = 0;
    for (; k < count; ++k) {
        const RunStream stream = streams[k];
        if (!surely_within(stream.len, limit) ||
            longest_bytes(stream.len) + CODE_WORDS_SLACK > room) {
            break;
        }
        put_stream<false, J>(buffer, stream.bytes, stream.len, has_codes);
        written[k] = buffer.end_stream();
        room -= written[k];
    }
    return k;
}

template <CoderInstructions I>
[[gnu::always_inline]] inline int32_t CodeWords::run_loops(const RunStream* streams, int32_t count,
                                                           size_t limit, uint8_t* out, size_t room,
                                                           size_t* written) const {
    switch (joining_) {
    case Joining::WORD_FOURS:
        return joined_run<I, Joining::WORD_FOURS>(streams, count, limit, out, room, written);
    case Joining::WORD_EIGHTS:
        return joined_run<I, Joining::WORD_EIGHTS>(streams, count, limit, out, room, written);
    case Joining::PAIR_FOURS:
        return joined_run<I, Joining::PAIR_FOURS>(streams, count, limit, out, room, written);
    case Joining::PAIR_EIGHTS:
        return joined_run<I, Joining::PAIR_EIGHTS>(streams, count, limit, out, room, written);
    case Joining::ANY:
        break;
    }
    return joined_run<I, Joining::ANY>(streams, count, limit, out, room, written);
}

int32_t CodeWords::run_with_any(const RunStream* streams, int32_t count, size_t limit, uint8_t* out,
                                size_t room, size_t* written) const {
    return run_loops<CoderInstructions::ANY_PROCESSOR>(streams, count, limit, out, room, written);
}

#if defined(__x86_64__)
[[gnu::target("bmi2,movbe")]] int32_t CodeWords::run_with_bmi2_movbe(const RunStream* streams,
                                                                     int32_t count, size_t limit,
                                                                     uint8_t* out, size_t room,
                                                                     size_t* written) const {
    return run_loops<CoderInstructions::FASTEST>(streams, count, limit, out, room, written);
}
#endif

template <bool TEST_CODES>
size_t CodeWords::code_with_any(const uint8_t* stream, int32_t stream_len, uint8_t* out,
                                bool& all_coded) const {
    return code_loops<CoderInstructions::ANY_PROCESSOR, TEST_CODES>(stream, stream_len, out,
                                                                    all_coded);
}

#if defined(__x86_64__)
template <bool TEST_CODES>
[[gnu::target("bmi2,movbe")]] size_t
CodeWords::code_with_bmi2_movbe(const uint8_t* stream, int32_t stream_len, uint8_t* out,
                                bool& all_coded) const {
    return code_loops<CoderInstructions::FASTEST, TEST_CODES>(stream, stream_len, out, all_coded);
}
#endif

// The loop comes twice on x86-64: for any such processor, and for one with
// BMI1, BMI2 and MOVBE. BMI2's shift by a count in any register spares the
// moves into the one count register that each of the loop's variable
// shifts needs otherwise, and leaves the flags alone; BMI1's ANDN takes the
// whole bytes of the buffer's count without a copy of it; MOVBE stores the
// buffer's word in the other byte order in one step, where a copy and a
// swap come before the store otherwise.
template <bool TEST_CODES>
[[gnu::always_inline]] inline size_t CodeWords::code(const uint8_t* stream, int32_t stream_len,
                                                     uint8_t* out, bool& all_coded) const {
#if defined(__x86_64__)
    if (fast_instructions_) {
        return code_with_bmi2_movbe<TEST_CODES>(stream, stream_len, out, all_coded);
    }
#endif
    return code_with_any<TEST_CODES>(stream, stream_len, out, all_coded);
}

bool CodeWords::coded_bits(const uint8_t* stream, int32_t stream_len, uint32_t& bits) const {
    uint32_t total = 0;
    bool all_coded = true;
    for (int32_t i = 0; i < stream_len; ++i) {
        const uint16_t length = lengths_[stream[i]];
        all_coded = all_coded && length != 0;
        total += length;
    }
    bits = total;
    return all_coded;
}

size_t CodeWords::code_stream(const uint8_t* stream, int32_t stream_len, uint8_t* out) const {
    bool all_coded = true;
    return code<false>(stream, stream_len, out, all_coded);
}

uint64_t CodeWords::longest_bytes(int32_t stream_len) const {
    return (static_cast<uint64_t>(stream_len) * longest_ + 7) / 8;
}

bool CodeWords::surely_within(int32_t stream_len, size_t limit) const {
    return longest_bytes(stream_len) <= limit;
}

template <bool TEST_CODES>
bool CodeWords::code_within(const uint8_t* stream, int32_t stream_len, size_t limit, uint8_t* out,
                            size_t& written) const {
    if (!surely_within(stream_len, limit)) {
        return false;
    }
    bool all_coded = true;
    written = code<TEST_CODES>(stream, stream_len, out, all_coded);
    return all_coded;
}

bool CodeWords::code_short_stream(const uint8_t* stream, int32_t stream_len, size_t limit,
                                  uint8_t* out, size_t& written) const {
    return code_within<true>(stream, stream_len, limit, out, written);
}

bool CodeWords::code_short_counted_stream(const uint8_t* stream, int32_t stream_len, size_t limit,
                                          uint8_t* out, size_t& written) const {
    return code_within<false>(stream, stream_len, limit, out, written);
}

int32_t CodeWords::code_counted_run(const RunStream* streams, int32_t count, size_t limit,
                                    uint8_t* out, size_t room, size_t* written) const {
#if defined(__x86_64__)
    if (fast_instructions_) {
        return run_with_bmi2_movbe(streams, count, limit, out, room, written);
    }
#endif
    return run_with_any(streams, count, limit, out, room, written);
}

} // namespace quilmar
