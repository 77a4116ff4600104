// The stream coder against the bit writer, on arbitrary codes and streams.
// Every coder (for any processor and the fastest, with the table of pairs
// and without, in groups of four and of eight) must give the bit writer's
// bytes; coded_bits must give their number of bits. The short-stream calls
// must code a stream whose every byte has a code within a limit of just its
// coded bytes, and refuse it for a limit of one byte less when the longest
// code could pass it; code_short_stream must refuse a stream with a byte
// without a code. The stream cut into pieces (after each byte whose value
// is a multiple of 5) and coded as one run must give each piece's bit
// writer bytes one after the other, and stop before the first piece whose
// longest output would pass a limit one byte short of the longest, or
// before a piece that the room left would not hold. Outputs sit in buffers
// of exactly the room the coder is promised, so any write past it is
// caught.
//
// Input layout: byte 0, the number of coded byte values (0 to 255); byte 1,
// the longest length drawn (0 draws any of 1 to 255); then for each value
// its byte and a length byte, after which come its code bytes; the rest is
// the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.hpp"
#include "huffman/code_words.hpp"
#include "reference/bit_writer.hpp"
#include "reference/memory_sink.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
using fuzz::check;

struct Drawn {
    quilmar::CodeTable table;
    Bytes stream;
};

Drawn draw(const uint8_t* data, size_t size) {
    Drawn drawn;
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const unsigned values = next();
    const unsigned longest = next();
    for (unsigned k = 0; k < values && at < size; ++k) {
        const uint8_t value = next();
        const uint8_t drawn_length = next();
        const unsigned length = longest == 0 ? 1 + drawn_length % 255 : 1 + drawn_length % longest;
        Bytes code = {static_cast<uint8_t>(length)};
        for (unsigned i = 0; i < (length + 7) / 8; ++i) {
            code.push_back(next());
        }
        drawn.table[value] = code;
    }
    drawn.stream.assign(data + at, data + size);
    return drawn;
}

Bytes bit_writer_bytes(const quilmar::CodeTable& table, const Bytes& stream) {
    quilmar::MemorySink sink;
    quilmar::BitWriter writer(sink);
    writer.put_bits(nullptr, 0, quilmar::BitsMode::BITS_RESET);
    for (const uint8_t byte : stream) {
        writer.put_bits(table[byte].data() + 1, table[byte][0], quilmar::BitsMode::BITS_WRITE);
    }
    writer.put_bits(nullptr, 0, quilmar::BitsMode::BITS_FLUSH);
    return sink.bytes;
}

// The short-stream call's bytes, in exactly the room it is promised for
// `limit`; false when it refused.
template <typename CodeShort>
bool code_short(const CodeShort& call, const Bytes& stream, size_t limit, Bytes& coded) {
    Bytes room(limit + quilmar::CODE_WORDS_SLACK);
    size_t written = 0;
    if (!call(stream.data(), static_cast<int32_t>(stream.size()), limit, room.data(), written)) {
        return false;
    }
    check(written <= limit);
    coded.assign(room.begin(), room.begin() + static_cast<ptrdiff_t>(written));
    return true;
}

// The stream cut after each byte that is a multiple of 5.
std::vector<Bytes> pieces_of(const Bytes& stream) {
    std::vector<Bytes> pieces(1);
    for (const uint8_t byte : stream) {
        pieces.back().push_back(byte);
        if (byte % 5 == 0) {
            pieces.emplace_back();
        }
    }
    return pieces;
}

// The run of the stream's pieces under a limit of the longest output of
// any piece and of one byte less, in room for the longest outputs of the
// first pieces (as many as the stream's first byte draws) and the slack:
// it codes each piece while the piece's longest output stays within the
// limit and, with the slack, within the room its outputs so far left.
void check_run(const quilmar::CodeWords& words, const Drawn& drawn, unsigned longest) {
    const std::vector<Bytes> pieces = pieces_of(drawn.stream);
    std::vector<quilmar::CodeWords::RunStream> run;
    std::vector<Bytes> expected;
    std::vector<size_t> longest_bytes;
    for (const Bytes& piece : pieces) {
        run.push_back({piece.data(), static_cast<int32_t>(piece.size())});
        expected.push_back(bit_writer_bytes(drawn.table, piece));
        longest_bytes.push_back((piece.size() * longest + 7) / 8);
    }
    const size_t most = *std::max_element(longest_bytes.begin(), longest_bytes.end());
    const size_t room_for = drawn.stream.empty() ? 1 : drawn.stream[0] % (pieces.size() + 1);
    size_t room = quilmar::CODE_WORDS_SLACK;
    for (size_t k = 0; k < room_for; ++k) {
        room += longest_bytes[k];
    }
    for (const size_t limit : {most, most > 0 ? most - 1 : 0}) {
        int32_t expected_count = 0;
        size_t left = room;
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (longest_bytes[k] > limit || longest_bytes[k] + quilmar::CODE_WORDS_SLACK > left) {
                break;
            }
            left -= expected[k].size();
            ++expected_count;
        }
        Bytes out(room);
        std::vector<size_t> written(run.size());
        const int32_t coded = words.code_counted_run(run.data(), static_cast<int32_t>(run.size()),
                                                     limit, out.data(), room, written.data());
        check(coded == expected_count);
        size_t at = 0;
        for (size_t k = 0; k < static_cast<size_t>(coded); ++k) {
            check(written[k] == expected[k].size());
            check(std::equal(expected[k].begin(), expected[k].end(),
                             out.begin() + static_cast<ptrdiff_t>(at)));
            at += written[k];
        }
    }
}

void check_coder(const quilmar::CodeWords& words, const Drawn& drawn) {
    const auto len = static_cast<int32_t>(drawn.stream.size());
    bool all_coded = true;
    unsigned longest = 0;
    for (const uint8_t byte : drawn.stream) {
        all_coded = all_coded && !drawn.table[byte].empty();
    }
    for (const auto& code : drawn.table) {
        longest = code.empty() || code[0] < longest ? longest : code[0];
    }
    const auto checked = [&](const uint8_t* s, int32_t n, size_t limit, uint8_t* out,
                             size_t& written) {
        return words.code_short_stream(s, n, limit, out, written);
    };
    const auto counted = [&](const uint8_t* s, int32_t n, size_t limit, uint8_t* out,
                             size_t& written) {
        return words.code_short_counted_stream(s, n, limit, out, written);
    };
    uint32_t bits = 0;
    const bool has_codes = words.coded_bits(drawn.stream.data(), len, bits);
    check(has_codes == all_coded);
    // Room for the longest codes the stream could have.
    const size_t any_limit = (drawn.stream.size() * longest + 7) / 8;
    Bytes coded;
    if (!all_coded) {
        check(!code_short(checked, drawn.stream, any_limit, coded));
        return;
    }
    const Bytes expected = bit_writer_bytes(drawn.table, drawn.stream);
    check((bits + 7) / 8 == expected.size());
    Bytes out(expected.size() + quilmar::CODE_WORDS_SLACK);
    out.resize(words.code_stream(drawn.stream.data(), len, out.data()));
    check(out == expected);
    for (const bool counted_call : {false, true}) {
        const bool ok = counted_call ? code_short(counted, drawn.stream, any_limit, coded)
                                     : code_short(checked, drawn.stream, any_limit, coded);
        check(ok && coded == expected);
        // One byte short of the longest codes' room is refused.
        if (any_limit > 0) {
            check(counted_call ? !code_short(counted, drawn.stream, any_limit - 1, coded)
                               : !code_short(checked, drawn.stream, any_limit - 1, coded));
        }
    }
    check_run(words, drawn, longest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Drawn drawn = draw(data, size);
    for (const auto instructions :
         {quilmar::CoderInstructions::ANY_PROCESSOR, quilmar::CoderInstructions::FASTEST}) {
        for (const auto pairs : {quilmar::CodePairs::NONE, quilmar::CodePairs::TABLE}) {
            for (const auto groups : {quilmar::CodeGroups::FOURS, quilmar::CodeGroups::EIGHTS}) {
                check_coder(quilmar::CodeWords(drawn.table, instructions, pairs, groups), drawn);
            }
        }
    }
    return 0;
}
