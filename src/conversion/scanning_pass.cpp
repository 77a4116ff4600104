#include "conversion/scanning_pass.hpp"

#include <array>
#include <cstring>
#include <memory>

#include "conversion/console.hpp"
#include "conversion/glyph_reading.hpp"

namespace quilmar {
namespace {

// Byte counts in four tables, byte i counted in table i % 4: a run of equal
// bytes then adds to four counters in turn instead of waiting on one.
constexpr size_t COUNT_TABLES = 4;

// What one thread gathers; sums and counts do not depend on which thread
// took which glyph.
struct ScanTotals {
    std::array<ByteCounts, COUNT_TABLES> byte_counts{};
    uint32_t input_checksum = 0;
    uint32_t output_checksum = 0;
};

void count_bytes(std::array<ByteCounts, COUNT_TABLES>& counts, const uint8_t* stream,
                 int32_t stream_len) {
    int32_t i = 0;
    // Eight bytes a round, so that the loop's own steps count less.
    for (; i + 8 <= stream_len; i += 8) {
        for (int32_t k = 0; k < 8; ++k) {
            ++counts[k % COUNT_TABLES][stream[i + k]];
        }
    }
    for (; i < stream_len; ++i) {
        ++counts[0][stream[i]];
    }
}

} // namespace

void run_scanning_pass(RunState& state, GlyphBatches& batches, PassProgress& progress) {
    state.turn_steps = TurnSteps(state.format);
    state.kept_streams.prepare(state.header.glyph_count(), coded_glyph_bytes(state),
                               batches.threads());
    seek_first_glyph(state);
    progress.begin_pass(SCANNING_TITLE);

    const std::unique_ptr<ScanTotals[]> totals(new ScanTotals[batches.threads()]);
    const auto take_turned = [&](unsigned worker, int32_t glyph_index, const uint8_t* stream,
                                 int32_t stream_len, uint32_t input_sum, uint32_t output_sum) {
        ScanTotals& mine = totals[worker];
        mine.input_checksum += input_sum;
        mine.output_checksum += output_sum;
        count_bytes(mine.byte_counts, stream, stream_len);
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
        for (const ByteCounts& table : part.byte_counts) {
            for (size_t b = 0; b < table.size(); ++b) {
                state.byte_counts[b] += table[b];
            }
        }
        state.input_checksum += part.input_checksum;
        state.output_checksum += part.output_checksum;
    }
}

} // namespace quilmar
