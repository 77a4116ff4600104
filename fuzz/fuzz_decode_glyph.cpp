// The glyph decoder on arbitrary code trees, coded bytes, grids, capacities
// and font types. The record buffer is exactly `capacity` long, so any write
// past it is caught. A glyph that decodes must decode the same way twice,
// and must then survive the quarter turn and the encoder (whose fatal
// reports are a correct end). The one walk from the symbols to the turned
// stream must answer exactly as these steps do: the same stream and sums
// for a glyph that decodes and turns faithfully, a refusal for any other.
//
// Input layout: see glyph_input.hpp.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/fatal_error.hpp"
#include "format/font_file.hpp"
#include "glyph/byte_sum.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/turn_fused.hpp"
#include "glyph/turn_stepwise.hpp"
#include "glyph_input.hpp"

namespace {

// The turned stream straight from the glyph's symbols, with or without
// the sums: the same, to the byte, with either instructions of the walk.
quilmar::TurnedStream turn_straight(const fuzz::GlyphInput& input, bool take_sums,
                                    std::vector<uint8_t>& stream) {
    const quilmar::SymbolTable table(input.tree);
    quilmar::SymbolReader reader(table, input.coded.data(),
                                 static_cast<uint16_t>(input.coded.size()));
    std::vector<uint8_t> symbols(UINT16_MAX);
    const int32_t count = reader.next_symbols(symbols.data(), input.capacity);
    const auto turn = [&](quilmar::TurnInstructions instructions, std::vector<uint8_t>& out) {
        out.assign(static_cast<size_t>(count), 0);
        return quilmar::turn_symbols_with(instructions, input.format,
                                          quilmar::TurnSteps(input.format), symbols.data(), count,
                                          input.capacity, input.glyph_index, take_sums, out.data());
    };
    std::vector<uint8_t> other;
    const quilmar::TurnedStream turned = turn(quilmar::TurnInstructions::AVX2, stream);
    const quilmar::TurnedStream baseline = turn(quilmar::TurnInstructions::BASELINE, other);
    fuzz::check(baseline.stream_len == turned.stream_len &&
                baseline.input_sum == turned.input_sum &&
                baseline.output_sum == turned.output_sum &&
                std::equal(stream.begin(), stream.begin() + turned.stream_len, other.begin()));
    return turned;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::GlyphInput input = fuzz::read_glyph_input(data, size);
    const quilmar::FontType font_type = input.format.font_type;
    using fuzz::check;

    auto decode = [&](std::vector<uint8_t>& record) {
        return quilmar::decode_glyph(input.format.grid_width, input.format.grid_height, input.tree,
                                     input.coded.data(), record.data(),
                                     static_cast<uint16_t>(input.coded.size()), input.capacity,
                                     input.glyph_index, font_type);
    };
    std::vector<uint8_t> record(input.capacity);
    std::vector<uint8_t> again(input.capacity);
    const int32_t length = decode(record);
    check(length >= 0 && length <= input.capacity);
    check(decode(again) == length);
    std::vector<uint8_t> straight;
    std::vector<uint8_t> straight_unsummed;
    const quilmar::TurnedStream turned = turn_straight(input, true, straight);
    const quilmar::TurnedStream unsummed = turn_straight(input, false, straight_unsummed);
    check(unsummed.stream_len == turned.stream_len &&
          std::equal(straight.begin(), straight.begin() + turned.stream_len,
                     straight_unsummed.begin()));
    if (length == 0) {
        check(turned.stream_len == 0);
        return 0;
    }
    check(std::memcmp(record.data(), again.data(), static_cast<size_t>(length)) == 0);
    record.resize(static_cast<size_t>(length));
    const uint32_t input_sum = quilmar::byte_sum(record.data(), length);
    const quilmar::TurnFault fault =
        quilmar::turn_record_checked(input.format, record.data(), input.glyph_index);
    const bool inside_grid = fault != quilmar::TurnFault::OUTSIDE_GRID;
    const bool turns = fault == quilmar::TurnFault::NONE;
    std::vector<uint8_t> stream(static_cast<size_t>(length));
    try {
        const int32_t stream_length = quilmar::encode_glyph(input.format, length, record.data(),
                                                            stream.data(), input.glyph_index);
        check(stream_length > 0 && stream_length <= length);
        if (turns) {
            check(turned.stream_len == stream_length);
            check(std::memcmp(straight.data(), stream.data(), static_cast<size_t>(stream_length)) ==
                  0);
            check(turned.input_sum == input_sum);
            check(turned.output_sum == quilmar::byte_sum(record.data(), length));
        }
    } catch (const quilmar::FatalError&) {
        // Points outside the output grid end a run; that is a correct answer
        // for a glyph that left the input grid, and for no other.
        check(!inside_grid);
    }
    if (!turns) {
        check(turned.stream_len == 0);
    }
    return 0;
}
