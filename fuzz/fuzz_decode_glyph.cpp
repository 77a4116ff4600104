// The glyph decoder on arbitrary code trees, coded bytes, grids, capacities
// and font types. The record buffer is exactly `capacity` long, so any write
// past it is caught. A glyph that decodes must decode the same way twice,
// and must then survive the quarter turn and the encoder (whose fatal
// reports are a correct end).
//
// Input layout: type, width - 1, height - 1, capacity (2 bytes), glyph
// index (2 bytes), 1024 tree bytes, then the coded bytes; missing bytes are 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/fatal_error.hpp"
#include "format/font_file.hpp"
#include "format/little_endian.hpp"
#include "glyph/decoder.hpp"
#include "glyph/encoder.hpp"
#include "glyph/rotation.hpp"

namespace {

constexpr size_t PARAMETER_BYTES = 7;
constexpr size_t TREE_BYTES = quilmar::CODE_TREE_ENTRIES * quilmar::CODE_ENTRY_SIZE;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> head(PARAMETER_BYTES + TREE_BYTES, 0);
    std::memcpy(head.data(), data, std::min(size, head.size()));
    const size_t coded_start = std::min(size, head.size());
    const std::vector<uint8_t> coded(
        data + coded_start, data + coded_start + std::min<size_t>(size - coded_start, 65535));

    const auto font_type = static_cast<quilmar::FontType>(head[0] % 3);
    const quilmar::GlyphFormat format{font_type, static_cast<int16_t>(head[1] + 1),
                                      static_cast<int16_t>(head[2] + 1)};
    const uint16_t capacity = quilmar::load_le16(&head[3]);
    const int32_t glyph_index = quilmar::load_le16(&head[5]);
    quilmar::CodeTreeTable tree;
    for (size_t i = 0; i < quilmar::CODE_TREE_ENTRIES; ++i) {
        tree.set_entry_bytes(i, &head[PARAMETER_BYTES + 4 * i]);
    }

    auto decode = [&](std::vector<uint8_t>& record) {
        return quilmar::decode_glyph(format.grid_width, format.grid_height, tree, coded.data(),
                                     record.data(), static_cast<uint16_t>(coded.size()), capacity,
                                     glyph_index, font_type);
    };
    std::vector<uint8_t> record(capacity);
    std::vector<uint8_t> again(capacity);
    const int32_t length = decode(record);
    check(length >= 0 && length <= capacity);
    check(decode(again) == length);
    if (length == 0) {
        return 0;
    }
    check(std::memcmp(record.data(), again.data(), static_cast<size_t>(length)) == 0);
    record.resize(static_cast<size_t>(length));
    quilmar::rotate_glyph(format, record.data(), glyph_index);
    std::vector<uint8_t> stream(static_cast<size_t>(length));
    try {
        const int32_t stream_length =
            quilmar::encode_glyph(format, length, record.data(), stream.data(), glyph_index);
        check(stream_length > 0 && stream_length <= length);
    } catch (const quilmar::FatalError&) {
        // Points outside the output grid end a run; that is a correct answer.
    }
    return 0;
}
