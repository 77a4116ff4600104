// The glyph decoder on arbitrary code trees, coded bytes, grids, capacities
// and font types. The record buffer is exactly `capacity` long, so any write
// past it is caught. A glyph that decodes must decode the same way twice,
// and must then survive the quarter turn and the encoder (whose fatal
// reports are a correct end).
//
// Input layout: see glyph_input.hpp.
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/fatal_error.hpp"
#include "format/font_file.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/rotation.hpp"
#include "glyph_input.hpp"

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
    if (length == 0) {
        return 0;
    }
    check(std::memcmp(record.data(), again.data(), static_cast<size_t>(length)) == 0);
    record.resize(static_cast<size_t>(length));
    quilmar::rotate_glyph(input.format, record.data(), input.glyph_index);
    std::vector<uint8_t> stream(static_cast<size_t>(length));
    try {
        const int32_t stream_length = quilmar::encode_glyph(input.format, length, record.data(),
                                                            stream.data(), input.glyph_index);
        check(stream_length > 0 && stream_length <= length);
    } catch (const quilmar::FatalError&) {
        // Points outside the output grid end a run; that is a correct answer.
    }
    return 0;
}
