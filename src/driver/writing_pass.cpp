#include "driver/writing_pass.hpp"

#include <memory>
#include <numeric>

#include "driver/console.hpp"
#include "driver/glyph_reading.hpp"
#include "driver/stream_hash.hpp"
#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "huffman/code_words.hpp"

namespace quilmar {
namespace {

void write_code_tree(RunState& state) {
    const int entry_count =
        build_code_tree(state.output_tree, state.byte_counts, state.output_checksum);
    make_codes(state.output_tree, state.code_table, 1, 0);
    for (int i = 0; i < entry_count; ++i) {
        const auto bytes = state.output_tree.entry_bytes(static_cast<size_t>(i));
        state.output.write(bytes.data(), bytes.size());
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

} // namespace

void run_writing_pass(RunState& state, GlyphBatches& batches, PassProgress& progress) {
    write_code_tree(state);
    uint32_t out_offset = state.output.position();
    seek_first_glyph(state);
    progress.begin_pass(PROCESSING_TITLE);

    const CodeWords words(state.code_table);
    const std::unique_ptr<uint64_t[]> hashes(new uint64_t[batches.threads()]());
    const auto work = [&](unsigned worker, GlyphRoom& room, GlyphSlot& slot) {
        // The batches have decoded the glyph into the room.
        const TurnedGlyph turned =
            turn_glyph(state.format, state.turn_steps, slot.glyph_index, RecordSums::SKIP, room);
        const uint8_t* stream = room.stream.data();
        hashes[worker] += stream_hash_term(slot.glyph_index, stream, turned.stream_len);
        if (!words.code_short_stream(stream, turned.stream_len, GLYPH_BUFFER_SIZE, slot.out,
                                     slot.out_len)) {
            code_glyph(words, stream, turned.stream_len, slot);
        }
    };
    const auto accept = [&](GlyphSlot& slot) {
        state.offsets[static_cast<size_t>(slot.glyph_index)] = out_offset;
        state.output.write(slot.out, slot.out_len);
        out_offset += static_cast<uint32_t>(slot.out_len);
    };
    batches.run_pass(state, progress, work, accept);

    const uint64_t written_hash = std::accumulate(&hashes[0], &hashes[batches.threads()], 0ull);
    if (written_hash != state.scanned_hash) {
        fatal_error(msg::BAD_INPUT_GLYPH, QUILMAR, __LINE__);
    }
    state.offsets[static_cast<size_t>(state.header.glyph_count())] = out_offset;
}

} // namespace quilmar
