// The stream coder on its own: the glyph streams of a large bench font
// (about 2 KB a glyph) and of a real outline font (about 40 bytes a
// glyph), coded one glyph after the other with a code built from their
// own byte counts, on each instruction set the coder may use, with the
// table of pairs and without, in groups of four codes and of eight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "huffman/code_table.hpp"
#include "huffman/code_tree.hpp"
#include "huffman/code_words.hpp"
#include "repeated_font.hpp"
#include "wandering_font.hpp"

namespace {

using quilmar::toolkit::Bytes;

struct CodedStreams {
    std::vector<Bytes> streams;
    quilmar::CodeTable codes;
    size_t bytes = 0;
};

CodedStreams streams_with_their_code(std::vector<Bytes> streams) {
    CodedStreams made{std::move(streams), {}, 0};
    quilmar::ByteCounts counts{};
    for (const Bytes& stream : made.streams) {
        for (const uint8_t byte : stream) {
            ++counts[byte];
        }
        made.bytes += stream.size();
    }
    quilmar::CodeTreeTable tree;
    quilmar::build_code_tree(tree, counts, 0);
    quilmar::make_codes(tree, made.codes, 1, 0);
    return made;
}

const CodedStreams& font_streams(int font) {
    static std::unique_ptr<CodedStreams> made[2];
    if (!made[font]) {
        std::vector<Bytes> streams;
        if (font == 0) {
            bench::FontShape shape{};
            bench::shape_of("lines", shape);
            streams = bench::wandering_font(shape, 512, 1250).streams;
        } else {
            streams = bench::repeated_font(QUILMAR_SOURCE_SAMPLES "/dejavu-sans-lines.qfont", 16384)
                          .streams;
        }
        made[font] = std::make_unique<CodedStreams>(streams_with_their_code(std::move(streams)));
    }
    return *made[font];
}

// range(0): 0 the large font, 1 the real outlines; range(1): 0 the coder
// for any processor, 1 the fastest; range(2): 1 with the table of pairs;
// range(3): 1 in groups of eight.
void BM_CodeStreams(benchmark::State& state) {
    const CodedStreams& font = font_streams(static_cast<int>(state.range(0)));
    const quilmar::CodeWords words(
        font.codes,
        state.range(1) != 0 ? quilmar::CoderInstructions::FASTEST
                            : quilmar::CoderInstructions::ANY_PROCESSOR,
        state.range(2) != 0 ? quilmar::CodePairs::TABLE : quilmar::CodePairs::NONE,
        state.range(3) != 0 ? quilmar::CodeGroups::EIGHTS : quilmar::CodeGroups::FOURS);
    std::vector<uint8_t> out(quilmar::GLYPH_BUFFER_SIZE + quilmar::CODE_WORDS_SLACK);
    for (auto _ : state) {
        for (const Bytes& stream : font.streams) {
            benchmark::DoNotOptimize(
                words.code_stream(stream.data(), static_cast<int32_t>(stream.size()), out.data()));
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(font.bytes));
    size_t longest = 0;
    for (const auto& code : font.codes) {
        longest = code.empty() ? longest : std::max<size_t>(longest, code[0]);
    }
    state.counters["longest_code"] = static_cast<double>(longest);
}
BENCHMARK(BM_CodeStreams)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1}});

// The streams coded as the writing pass codes the kept streams of an item
// (up to 64 glyphs, into 64 KB of room): one call each, outputs one after
// the other, or one call for each run of them. range(0): 0 the large font,
// 1 the real outlines; range(1): 1 in runs. The coder is the one the
// writing pass would choose for a font of 65536 glyphs such as these.
void BM_CodeItems(benchmark::State& state) {
    constexpr size_t ITEM_STREAMS = 64;
    constexpr size_t ITEM_ROOM = 64 * 1024;
    const CodedStreams& font = font_streams(static_cast<int>(state.range(0)));
    quilmar::ByteCounts counts{};
    for (const Bytes& stream : font.streams) {
        for (const uint8_t byte : stream) {
            ++counts[byte];
        }
    }
    const uint64_t font_bytes = font.bytes * 65536 / font.streams.size();
    const quilmar::CodeWords words(font.codes, quilmar::CoderInstructions::FASTEST,
                                   quilmar::CodeWords::pairs_worth_making(font.codes, font_bytes),
                                   quilmar::CodeWords::groups_worth_joining(font.codes, counts));
    std::vector<quilmar::CodeWords::RunStream> runs;
    for (const Bytes& stream : font.streams) {
        runs.push_back({stream.data(), static_cast<int32_t>(stream.size())});
    }
    std::vector<uint8_t> room(ITEM_ROOM);
    std::vector<size_t> written(ITEM_STREAMS);
    const bool in_runs = state.range(1) != 0;
    const auto code_item = [&](const quilmar::CodeWords::RunStream* item, int32_t count) {
        size_t used = 0;
        int32_t done = 0;
        while (done < count) {
            if (in_runs) {
                const int32_t coded =
                    words.code_counted_run(item + done, count - done, quilmar::GLYPH_BUFFER_SIZE,
                                           room.data() + used, room.size() - used, written.data());
                for (int32_t k = 0; k < coded; ++k) {
                    used += written[static_cast<size_t>(k)];
                }
                done += coded;
            } else {
                if (used + quilmar::GLYPH_BUFFER_SIZE + quilmar::CODE_WORDS_SLACK > room.size()) {
                    used = 0;
                }
                size_t len = 0;
                words.code_short_counted_stream(item[done].bytes, item[done].len,
                                                quilmar::GLYPH_BUFFER_SIZE, room.data() + used,
                                                len);
                used += len;
                ++done;
            }
            if (done < count && in_runs) {
                used = 0; // the room is full: the glyph loop would copy it out
            }
        }
        benchmark::DoNotOptimize(room.data());
    };
    for (auto _ : state) {
        for (size_t first = 0; first < runs.size(); first += ITEM_STREAMS) {
            const size_t count = std::min(ITEM_STREAMS, runs.size() - first);
            code_item(runs.data() + first, static_cast<int32_t>(count));
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(font.bytes));
}
BENCHMARK(BM_CodeItems)->ArgsProduct({{0, 1}, {0, 1}});

} // namespace
