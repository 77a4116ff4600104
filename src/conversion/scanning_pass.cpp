#include "conversion/scanning_pass.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "conversion/console.hpp"
#include "conversion/glyph_reading.hpp"

namespace quilmar {
namespace {

// The turned bytes are counted two at a time, each pair of neighbours in
// one table of all pairs: a step takes two bytes for one count. The pairs
// are folded into byte counts once, at the pass's end; a stream's odd last
// byte is counted alone.
constexpr size_t PAIRS = 256 * 256;

// What one thread gathers; sums and counts do not depend on which thread
// took which glyph. All zero to begin with, as calloc gives it: the pages
// of the pairs that no stream has are never touched.
struct alignas(64) ScanTotals {
    std::array<uint32_t, PAIRS> pair_counts{};
    ByteCounts byte_counts{};
    uint32_t input_checksum = 0;
    uint32_t output_checksum = 0;
};

void count_bytes(ScanTotals& totals, const uint8_t* stream, int32_t stream_len) {
    const auto pair_at = [stream](int32_t i) {
        uint16_t pair = 0;
        std::memcpy(&pair, stream + i, sizeof pair);
        return pair;
    };
    int32_t i = 0;
    // Eight bytes a round, so that the loop's own steps count less.
    for (; i + 8 <= stream_len; i += 8) {
        for (int32_t k = 0; k < 8; k += 2) {
            ++totals.pair_counts[pair_at(i + k)];
        }
    }
    for (; i + 2 <= stream_len; i += 2) {
        ++totals.pair_counts[pair_at(i)];
    }
    if (i < stream_len) {
        ++totals.byte_counts[stream[i]];
    }
}

// Either byte of each pair, which order does not matter to the counts.
void fold_pairs(const ScanTotals& totals, ByteCounts& counts) {
    for (size_t pair = 0; pair < PAIRS; ++pair) {
        counts[pair & 0xFF] += totals.pair_counts[pair];
        counts[pair >> 8] += totals.pair_counts[pair];
    }
    for (size_t b = 0; b < counts.size(); ++b) {
        counts[b] += totals.byte_counts[b];
    }
}

} // namespace

void run_scanning_pass(RunState& state, GlyphBatches& batches, PassProgress& progress) {
    state.turn_steps = TurnSteps(state.format);
    state.kept_streams.prepare(state.header.glyph_count(), coded_glyph_bytes(state),
                               batches.threads());
    seek_first_glyph(state);
    progress.begin_pass(SCANNING_TITLE);

    const std::unique_ptr<ScanTotals[], decltype(&std::free)> totals(
        static_cast<ScanTotals*>(std::calloc(batches.threads(), sizeof(ScanTotals))), &std::free);
    if (!totals) {
        throw std::bad_alloc();
    }
    const auto take_turned = [&](unsigned worker, int32_t glyph_index, const uint8_t* stream,
                                 int32_t stream_len, uint32_t input_sum, uint32_t output_sum) {
        ScanTotals& mine = totals[worker];
        mine.input_checksum += input_sum;
        mine.output_checksum += output_sum;
        count_bytes(mine, stream, stream_len);
        state.kept_streams.keep(worker, glyph_index, stream, stream_len);
    };
    // A thread alone takes each turned stream straight from where it was
    // turned: no other thread does its items.
    const auto work_alone = [&](unsigned worker, GlyphRoom& room, GlyphSlot& slot) {
        const TurnedGlyph turned =
            turn_glyph(state.format, state.turn_steps, slot.glyph_index, RecordSums::TAKE, room);
        take_turned(worker, slot.glyph_index, room.stream.data(), turned.stream_len,
                    turned.input_sum, turned.output_sum);
    };
    // With threads, the turned stream waits in the thread's room, with its
    // checksums, until the glyph's item is published; only then is it
    // counted and kept, once, by the thread that publishes it.
    const auto work = [&](unsigned, GlyphRoom& room, GlyphSlot& slot) {
        const TurnedGlyph turned =
            turn_glyph(state.format, state.turn_steps, slot.glyph_index, RecordSums::TAKE, room);
        slot.input_sum = turned.input_sum;
        slot.output_sum = turned.output_sum;
        std::memcpy(slot.out, room.stream.data(), static_cast<size_t>(turned.stream_len));
        slot.out_len = static_cast<size_t>(turned.stream_len);
    };
    const auto publish = [&](unsigned worker, const GlyphSlot& slot) {
        take_turned(worker, slot.glyph_index, slot.out, static_cast<int32_t>(slot.out_len),
                    slot.input_sum, slot.output_sum);
    };
    if (batches.threads() == 1) {
        batches.run_pass(state, progress, work_alone);
    } else {
        batches.run_pass(state, progress, work, {}, {}, {}, publish);
    }
    progress.end_pass();

    state.byte_counts.fill(0);
    state.input_checksum = 0;
    state.output_checksum = 0;
    state.scanned_hash = batches.read_hash();
    for (unsigned worker = 0; worker < batches.threads(); ++worker) {
        const ScanTotals& part = totals[worker];
        fold_pairs(part, state.byte_counts);
        state.input_checksum += part.input_checksum;
        state.output_checksum += part.output_checksum;
    }
}

} // namespace quilmar
