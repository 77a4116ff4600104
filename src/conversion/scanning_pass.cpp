#include "conversion/scanning_pass.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "conversion/console.hpp"
#include "conversion/glyph_reading.hpp"
#include "platform/large_blocks.hpp"

namespace quilmar {
namespace {

// Byte counts in four tables, byte i counted in table i % 4: a run of equal
// bytes then adds to four counters in turn instead of waiting on one.
constexpr size_t COUNT_TABLES = 4;

// What one thread gathers; sums and counts do not depend on which thread
// took which glyph. The two checksums lie apart: side by side, the
// compiler adds both as one pair of lanes, loaded from where the walk's
// result was stored in two parts, a load that waits until both stores are
// done, for every glyph.
struct ScanTotals {
    uint32_t input_checksum = 0;
    std::array<ByteCounts, COUNT_TABLES> byte_counts{};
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

// A thread alone counts the turned bytes two at a time, each pair of
// neighbours in one table of all pairs: a step takes two bytes for one
// count. The pairs are folded into byte counts once, at the pass's end; the
// odd last byte of a run of bytes is counted alone. The table lies in
// pages mapped for it, all zero to begin with, so the pages of pairs that
// no stream has are never touched (calloc clears the whole table where its
// heap has the room); with threads, each would pay for the pages of a
// table of its own more than the counting saves. Mapping and folding the
// table costs a few hundred thousand instructions, which a font of less
// than a megabyte of glyph data does not win back: such a font counts
// bytes.
constexpr size_t PAIRS = 256 * 256;
constexpr uint64_t LEAST_CODED_BYTES_COUNTED_IN_PAIRS = 1024 * 1024;

struct PairCounts {
    std::array<uint32_t, PAIRS> pairs;
    ByteCounts singles;
};

void count_pairs(PairCounts& counts, const uint8_t* stream, int32_t stream_len) {
    const auto pair_at = [stream](int32_t i) {
        uint16_t pair = 0;
        std::memcpy(&pair, stream + i, sizeof pair);
        return pair;
    };
    // Sixteen bytes a round: the runs of kept streams are long.
    int32_t i = 0;
    for (; i + 16 <= stream_len; i += 16) {
        for (int32_t k = 0; k < 16; k += 2) {
            ++counts.pairs[pair_at(i + k)];
        }
    }
    for (; i + 2 <= stream_len; i += 2) {
        ++counts.pairs[pair_at(i)];
    }
    if (i < stream_len) {
        ++counts.singles[stream[i]];
    }
}

// Either byte of each pair, which order does not matter to the counts: a
// row of the table holds the pairs of one high byte, whose counts add to
// the low bytes' side by side.
void fold_pairs(const PairCounts& pair_counts, ByteCounts& counts) {
    for (size_t high = 0; high < 256; ++high) {
        const uint32_t* const row = pair_counts.pairs.data() + high * 256;
        uint32_t row_sum = 0;
        for (size_t low = 0; low < 256; ++low) {
            counts[low] += row[low];
            row_sum += row[low];
        }
        counts[high] += row_sum + pair_counts.singles[high];
    }
}

// Kept streams that lie one after the other, not yet counted: counted
// once they fill SPAN_BYTES, still in the first-level cache, or when the
// next one lies elsewhere.
class KeptSpan {
  public:
    template <typename Count> void add(const uint8_t* stream, int32_t stream_len, Count count) {
        if (stream != end_) {
            count_rest(count);
            begin_ = stream;
        }
        end_ = stream + stream_len;
        if (end_ - begin_ >= SPAN_BYTES) {
            count_rest(count);
        }
    }
    template <typename Count> void count_rest(Count count) {
        count(begin_, static_cast<int32_t>(end_ - begin_));
        begin_ = end_;
    }

  private:
    static constexpr std::ptrdiff_t SPAN_BYTES = 8 * 1024;
    const uint8_t* begin_ = nullptr;
    const uint8_t* end_ = nullptr;
};

} // namespace

void run_scanning_pass(RunState& state, GlyphBatches& batches, PassProgress& progress) {
    state.turn_steps = TurnSteps(state.format);
    state.kept_streams.prepare(state.header.glyph_count(), coded_glyph_bytes(state),
                               batches.threads());
    seek_first_glyph(state);
    progress.begin_pass(SCANNING_TITLE);

    const std::unique_ptr<ScanTotals[]> totals(new ScanTotals[batches.threads()]);
    const bool in_pairs =
        batches.threads() == 1 && coded_glyph_bytes(state) >= LEAST_CODED_BYTES_COUNTED_IN_PAIRS;
    MappedBlock pair_table;
    if (in_pairs && !pair_table.allocate(sizeof(PairCounts), MappedBlock::Pages::SMALL)) {
        throw std::bad_alloc();
    }
    PairCounts* const pairs = in_pairs ? reinterpret_cast<PairCounts*>(pair_table.data()) : nullptr;
    // A thread alone turns each stream straight into its place among the
    // kept streams, where one fits and the place lets the turn run at full
    // speed, and else into its room, from where it is kept or not. Its kept
    // streams lie one after the other, so their bytes are counted a span at
    // a time; a stream not kept is counted on its own.
    ScanTotals& alone = totals[0];
    const auto count_alone = [pairs, &alone](const uint8_t* bytes, int32_t len) {
        if (pairs != nullptr) {
            count_pairs(*pairs, bytes, len);
        } else {
            count_bytes(alone.byte_counts, bytes, len);
        }
    };
    KeptSpan span;
    // Made only for a thread alone: it holds worker 0's piece while it lives.
    std::optional<KeptStreams::Cursor> kept_alone;
    const auto work_alone = [&](unsigned, GlyphRoom& room, GlyphSlot& slot) {
        KeptStreams::Cursor& cursor = *kept_alone;
        uint8_t* place = cursor.place_for(room.symbol_count);
        if (place != nullptr && stores_shadow_symbols(place, room.symbols.data())) {
            place = nullptr;
        }
        const TurnedGlyph turned =
            turn_glyph(state.format, state.turn_steps, slot.glyph_index, RecordSums::TAKE, room,
                       place != nullptr ? place : room.stream.data());
        alone.input_checksum += turned.input_sum;
        alone.output_checksum += turned.output_sum;
        const uint8_t* const kept =
            place != nullptr ? cursor.keep_placed(place, slot.glyph_index, turned.stream_len)
                             : cursor.keep(slot.glyph_index, room.stream.data(), turned.stream_len);
        if (kept == nullptr) {
            count_alone(room.stream.data(), turned.stream_len);
        } else {
            span.add(kept, turned.stream_len, count_alone);
        }
    };
    // With threads, the turned stream waits in the thread's room, with its
    // checksums, until the glyph's item is published; only then is it
    // counted and kept, once, by the thread that publishes it. It is turned
    // where it waits, unless that place would slow the turn down.
    const auto work = [&](unsigned, GlyphRoom& room, GlyphSlot& slot) {
        uint8_t* const place =
            stores_shadow_symbols(slot.out, room.symbols.data()) ? room.stream.data() : slot.out;
        const TurnedGlyph turned = turn_glyph(state.format, state.turn_steps, slot.glyph_index,
                                              RecordSums::TAKE, room, place);
        slot.input_sum = turned.input_sum;
        slot.output_sum = turned.output_sum;
        if (place != slot.out) {
            std::memcpy(slot.out, place, static_cast<size_t>(turned.stream_len));
        }
        slot.out_len = static_cast<size_t>(turned.stream_len);
    };
    const auto publish = [&](unsigned worker, const GlyphSlot& slot) {
        const auto stream_len = static_cast<int32_t>(slot.out_len);
        ScanTotals& mine = totals[worker];
        count_bytes(mine.byte_counts, slot.out, stream_len);
        mine.input_checksum += slot.input_sum;
        mine.output_checksum += slot.output_sum;
        state.kept_streams.keep(worker, slot.glyph_index, slot.out, stream_len);
    };
    if (batches.threads() == 1) {
        kept_alone.emplace(state.kept_streams, 0);
        batches.run_pass(state, progress, work_alone);
        kept_alone.reset();
        span.count_rest(count_alone);
    } else {
        batches.run_pass(state, progress, work, {}, {}, {}, publish);
    }
    state.kept_streams.end_keeping();
    progress.end_pass();

    state.byte_counts.fill(0);
    state.input_checksum = 0;
    state.output_checksum = 0;
    state.scanned_hash = batches.read_hash();
    if (pairs != nullptr) {
        fold_pairs(*pairs, state.byte_counts);
    }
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
