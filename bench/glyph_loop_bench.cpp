// The scanning pass of a font run two ways over the same glyphs, with the
// same work for each glyph (read its coded bytes, decode two side by side,
// turn, sum, count the turned bytes, hash, keep): once by the conversion's
// own glyph loop, once by a oneTBB pipeline of the same three stages (cut
// the glyphs into items in order, turn the items on any thread, take them
// in order). Both take as many threads as the conversion would, within the
// processors the run may use, and both must come to the same byte counts
// and sums.
//
//   glyph_loop_bench FONT [RUNS]
//
// Prints the median and the fastest time of each, in milliseconds, of RUNS
// runs (9 by default) taken in turn.
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_pipeline.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "conversion/glyph_batches.hpp"
#include "conversion/glyph_reading.hpp"
#include "conversion/run_state.hpp"
#include "conversion/scanning_pass.hpp"
#include "conversion/startup.hpp"
#include "conversion/stream_hash.hpp"

namespace {

using quilmar::RunState;

struct Totals {
    quilmar::ByteCounts byte_counts{};
    uint32_t input_checksum = 0;
    uint32_t output_checksum = 0;
    // Not compared: the loop cuts its runs of glyphs at its batches' ends
    // too, so the terms differ, though not the work.
    uint64_t hash = 0;

    bool same_counts_and_sums(const Totals& other) const {
        return byte_counts == other.byte_counts && input_checksum == other.input_checksum &&
               output_checksum == other.output_checksum;
    }
};

std::unique_ptr<RunState> open_font(const char* name) {
    auto state = std::make_unique<RunState>();
    state->input_name = name;
    if (!state->input.open(name)) {
        std::fprintf(stderr, "glyph_loop_bench: cannot open %s\n", name);
        std::exit(2);
    }
    state->header = quilmar::read_header(state->input);
    state->format = quilmar::GlyphFormat{state->header.font_type, state->header.grid_width,
                                         state->header.grid_height};
    quilmar::allocate_offset_table(*state);
    quilmar::read_offset_table(*state);
    quilmar::read_code_tree(*state);
    return state;
}

// The conversion's own loop: its scanning pass, as a run makes it.
Totals run_own_loop(RunState& state, quilmar::GlyphBatches& batches) {
    quilmar::SilentProgress progress;
    quilmar::run_scanning_pass(state, batches, progress);
    return {state.byte_counts, state.input_checksum, state.output_checksum, state.scanned_hash};
}

// An item of the pipeline: a run of glyphs cut as the conversion cuts its
// items, with room for their coded bytes.
struct Item {
    int32_t first = 0;
    int32_t end = 0;
    uint64_t input_offset = 0;
    size_t coded_bytes = 0;
    std::vector<uint8_t> coded;
};

// A thread's room, and its number among the pipeline's threads: each
// keeps streams in a piece of the budget of its own.
struct ThreadRoom {
    explicit ThreadRoom(unsigned number) : worker(number) {}
    unsigned worker;
    quilmar::TurnBuffers buffers;
    Totals totals;
};

// The turn of one glyph decoded into room, and its share of the totals.
void scan_glyph(RunState& state, int32_t glyph_index, quilmar::GlyphRoom& room, ThreadRoom& mine) {
    Totals& totals = mine.totals;
    const quilmar::TurnedGlyph turned = quilmar::turn_glyph(
        state.format, state.turn_steps, glyph_index, quilmar::RecordSums::TAKE, room);
    totals.input_checksum += turned.input_sum;
    totals.output_checksum += turned.output_sum;
    for (int32_t i = 0; i < turned.stream_len; ++i) {
        ++totals.byte_counts[room.stream[static_cast<size_t>(i)]];
    }
    state.kept_streams.keep(mine.worker, glyph_index, room.stream.data(), turned.stream_len);
}

void scan_item(RunState& state, Item& item, ThreadRoom& mine) {
    const int fd = state.input.descriptor();
    if (quilmar::InputFile::read_some_at(fd, item.coded.data(), item.coded_bytes,
                                         item.input_offset) != item.coded_bytes) {
        std::fprintf(stderr, "glyph_loop_bench: the font ends short\n");
        std::exit(2);
    }
    const uint8_t* coded = item.coded.data();
    mine.totals.hash +=
        quilmar::stream_hash_term(item.first, coded, static_cast<int32_t>(item.coded_bytes));
    for (int32_t k = item.first; k < item.end; k += 2) {
        const auto len = static_cast<uint16_t>(quilmar::coded_length(state.offsets, k));
        const bool pair = k + 1 < item.end;
        const auto second_len =
            pair ? static_cast<uint16_t>(quilmar::coded_length(state.offsets, k + 1)) : 0;
        quilmar::decode_glyphs(*state.input_symbols, coded, len, pair ? coded + len : nullptr,
                               second_len, mine.buffers);
        scan_glyph(state, k, mine.buffers.rooms[0], mine);
        if (pair) {
            scan_glyph(state, k + 1, mine.buffers.rooms[1], mine);
        }
        coded += len + second_len;
    }
}

Totals run_pipeline(RunState& state, unsigned threads) {
    state.turn_steps = quilmar::TurnSteps(state.format);
    state.kept_streams.prepare(state.header.glyph_count(), quilmar::coded_glyph_bytes(state),
                               threads);
    quilmar::seek_first_glyph(state);
    const int32_t glyphs = state.header.glyph_count();
    int32_t next = 0;
    uint64_t offset = state.offsets[0];
    // At most `threads` threads take part, so the numbers stay below it.
    std::atomic<unsigned> numbered = 0;
    tbb::enumerable_thread_specific<ThreadRoom> rooms([&] { return ThreadRoom(numbered++); });
    int32_t taken = 0;
    tbb::parallel_pipeline(
        threads * 4,
        tbb::make_filter<void, Item*>(
            tbb::filter_mode::serial_in_order,
            [&](tbb::flow_control& control) -> Item* {
                if (next == glyphs) {
                    control.stop();
                    return nullptr;
                }
                auto* item = new Item{next, next, offset, 0, {}};
                while (item->end < glyphs) {
                    item->coded_bytes +=
                        static_cast<size_t>(quilmar::coded_length(state.offsets, item->end));
                    ++item->end;
                    const int32_t count = item->end - item->first;
                    if (count % 2 == 0 && (item->coded_bytes >= quilmar::ITEM_CODED_BYTES ||
                                           count == quilmar::ITEM_GLYPHS)) {
                        break;
                    }
                }
                item->coded.resize(item->coded_bytes);
                next = item->end;
                offset += item->coded_bytes;
                return item;
            }) &
            tbb::make_filter<Item*, Item*>(tbb::filter_mode::parallel,
                                           [&](Item* item) {
                                               scan_item(state, *item, rooms.local());
                                               return item;
                                           }) &
            tbb::make_filter<Item*, void>(tbb::filter_mode::serial_in_order, [&](Item* item) {
                taken = item->end;
                delete item;
            }));
    Totals totals;
    for (const ThreadRoom& room : rooms) {
        for (size_t b = 0; b < totals.byte_counts.size(); ++b) {
            totals.byte_counts[b] += room.totals.byte_counts[b];
        }
        totals.input_checksum += room.totals.input_checksum;
        totals.output_checksum += room.totals.output_checksum;
        totals.hash += room.totals.hash;
    }
    if (taken != glyphs) {
        std::fprintf(stderr, "glyph_loop_bench: the pipeline took %d of %d glyphs\n", taken,
                     glyphs);
        std::exit(1);
    }
    return totals;
}

template <typename Run> double milliseconds_of(const Run& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: glyph_loop_bench FONT [RUNS]\n");
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 9;
    const auto state = open_font(argv[1]);
    quilmar::GlyphBatches batches(*state);
    const unsigned threads = batches.threads();
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);

    std::vector<double> own;
    std::vector<double> pipeline;
    Totals own_totals;
    Totals pipeline_totals;
    for (int run = 0; run < runs; ++run) {
        own.push_back(milliseconds_of([&] { own_totals = run_own_loop(*state, batches); }));
        pipeline.push_back(
            milliseconds_of([&] { pipeline_totals = run_pipeline(*state, threads); }));
    }
    if (!own_totals.same_counts_and_sums(pipeline_totals)) {
        std::fprintf(stderr, "glyph_loop_bench: the two loops came to different totals\n");
        return 1;
    }
    std::printf("%s: %u threads, scanning pass, median (fastest) of %d runs in turn\n", argv[1],
                threads, runs);
    std::printf("  own glyph loop   %8.2f ms (%.2f)\n", median(own),
                *std::min_element(own.begin(), own.end()));
    std::printf("  oneTBB pipeline  %8.2f ms (%.2f)\n", median(pipeline),
                *std::min_element(pipeline.begin(), pipeline.end()));
    return 0;
}
