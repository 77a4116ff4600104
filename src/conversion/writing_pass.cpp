#include "conversion/writing_pass.hpp"

#include <array>
#include <sys/uio.h>
#include <vector>

#include "conversion/console.hpp"
#include "conversion/glyph_reading.hpp"
#include "conversion/output_code.hpp"
#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "huffman/code_words.hpp"
#include "platform/block_write.hpp"

namespace quilmar {
namespace {

static_assert(BATCH_GLYPHS <= BLOCK_WRITE_PIECES);

void code_glyph(const CodeWords& words, const uint8_t* stream, int32_t stream_len, GlyphSlot& slot);

// A turned stream coded into the slot: a short one straight away, any other
// once code_glyph has tested it.
void code_stream(const CodeWords& words, const uint8_t* stream, int32_t stream_len,
                 GlyphSlot& slot) {
    if (!words.code_short_stream(stream, stream_len, GLYPH_BUFFER_SIZE, slot.out, slot.out_len)) {
        code_glyph(words, stream, stream_len, slot);
    }
}

// The turned stream coded into the slot; a byte without a code (the input
// changed) or a size that no reader accepts ends the run before it is written.
void code_glyph(const CodeWords& words, const uint8_t* stream, int32_t stream_len,
                GlyphSlot& slot) {
    uint32_t glyph_bits = 0;
    if (!words.coded_bits(stream, stream_len, glyph_bits)) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    // glyph_bits cannot wrap: a stream of at most GLYPH_BUFFER_SIZE bytes
    // with codes of at most 255 bits needs 22 bits. The size is tested
    // before a single bit is coded.
    if ((glyph_bits + 7) / 8 > GLYPH_BUFFER_SIZE) {
        fatal_error(msg::DATA_TOO_LONG, QUILMAR, __LINE__);
    }
    slot.out_len = words.code_stream(stream, stream_len, slot.out);
}

// Where a thread gathers the kept streams of a run of glyphs, on cache
// lines of its own.
struct alignas(64) RunStreams {
    std::array<CodeWords::RunStream, ITEM_GLYPHS> streams;
    CodeWords::RunStream& operator[](size_t k) { return streams[k]; }
    const CodeWords::RunStream* data() const { return streams.data(); }
};

// The bytes of all the turned streams, as the scanning pass counted them.
uint64_t turned_bytes(const ByteCounts& counts) {
    uint64_t total = 0;
    for (const uint32_t count : counts) {
        total += count;
    }
    return total;
}

} // namespace

void run_writing_pass(RunState& state, GlyphBatches& batches, PassProgress& progress) {
    write_output_code(state);
    uint32_t out_offset = state.output.position();
    seek_first_glyph(state);
    progress.begin_pass(PROCESSING_TITLE);

    const CodeWords words(
        state.code_table, CoderInstructions::FASTEST,
        CodeWords::pairs_worth_making(state.code_table, turned_bytes(state.byte_counts)),
        CodeWords::groups_worth_joining(state.code_table, state.byte_counts));
    const auto work = [&](unsigned, GlyphRoom& room, GlyphSlot& slot) {
        // The batches have decoded the glyph into the room.
        const TurnedGlyph turned =
            turn_glyph(state.format, state.turn_steps, slot.glyph_index, RecordSums::SKIP, room);
        code_stream(words, room.stream.data(), turned.stream_len, slot);
    };
    // A kept glyph is read again, and hashed, but not decoded. Its bytes
    // were counted into the code, so every one of them has a code.
    const auto kept_work = [&](unsigned, GlyphSlot& slot) {
        const KeptStreams::Stream kept = state.kept_streams.find(slot.glyph_index);
        if (kept.bytes != nullptr &&
            !words.code_short_counted_stream(kept.bytes, kept.len, GLYPH_BUFFER_SIZE, slot.out,
                                             slot.out_len)) {
            code_glyph(words, kept.bytes, kept.len, slot);
        }
        return kept.bytes != nullptr;
    };
    // A run of kept glyphs is coded in one go, up to the first glyph not
    // kept or that the run leaves to kept_work: one that might pass the
    // limit, or for which the room is short. Each thread gathers the run's
    // streams in a list of its own, made once: one on the stack would be
    // cleared at every call.
    std::vector<RunStreams> run_streams(batches.threads());
    const auto kept_run = [&](unsigned worker, GlyphSlot* slots, int32_t count, uint8_t* out,
                              size_t room) {
        RunStreams& streams = run_streams[worker];
        int32_t found = 0;
        for (; found < count; ++found) {
            const KeptStreams::Stream kept = state.kept_streams.find(slots[found].glyph_index);
            if (kept.bytes == nullptr) {
                break;
            }
            streams[static_cast<size_t>(found)] = {kept.bytes, kept.len};
        }
        std::array<size_t, ITEM_GLYPHS> written;
        const int32_t coded = words.code_counted_run(streams.data(), found, GLYPH_BUFFER_SIZE, out,
                                                     room, written.data());
        for (int32_t k = 0; k < coded; ++k) {
            slots[k].out_len = written[static_cast<size_t>(k)];
        }
        return coded;
    };
    // Each batch is written whole at its place in the output, from where
    // its outputs lie, in one call; outputs that lie one after the other in
    // glyph order, as those of one item mostly do, are one piece (an empty
    // output adds nothing to any). The same walk over the glyphs sets their
    // offsets. The batches come in order, so each one begins where the one
    // before ended; with threads they are written while the glyphs are
    // still being accepted.
    state.output.begin_blocks();
    std::array<iovec, BATCH_GLYPHS> pieces;
    uint32_t* const offsets = state.offsets.data();
    const auto write_batch = [&](const GlyphSlot* slots, int32_t count) {
        const uint32_t block_offset = out_offset;
        uint32_t offset = out_offset;
        int piece_count = 0;
        const uint8_t* piece_end = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            offsets[slots[i].glyph_index] = offset;
            const size_t len = slots[i].out_len;
            if (len == 0) {
                continue;
            }
            uint8_t* const out = slots[i].out;
            if (out == piece_end) {
                pieces[static_cast<size_t>(piece_count - 1)].iov_len += len;
            } else {
                pieces[static_cast<size_t>(piece_count++)] = iovec{out, len};
            }
            piece_end = out + len;
            offset += static_cast<uint32_t>(len);
        }
        out_offset = offset;
        state.output.write_block(block_offset, pieces.data(), piece_count);
    };
    batches.run_pass(state, progress, work, {}, kept_work, write_batch, {}, kept_run);
    progress.end_pass();
    if (batches.read_hash() != state.scanned_hash) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    state.offsets[static_cast<size_t>(state.header.glyph_count())] = out_offset;
}

} // namespace quilmar
