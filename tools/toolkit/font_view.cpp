#include "toolkit/font_view.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "format/little_endian.hpp"
#include "glyph/decoder.hpp"

namespace quilmar::toolkit {

FontView::FontView(Bytes bytes) : file(std::move(bytes)) {
    Signature signature{};
    std::copy(file.begin(), file.begin() + std::min<size_t>(file.size(), 4), signature.begin());
    const auto type = font_type_of(signature);
    if (file.size() < signature.size() || !type) {
        throw std::runtime_error("it does not begin with the signature of a font type");
    }
    if (file.size() < FONT_HEADER_SIZE) {
        throw std::runtime_error("the file ends inside its header");
    }
    header = parse_header_fields(*type, file.data() + 4);
    if (!header.is_valid()) {
        throw std::runtime_error(
            "its header is invalid: characters " + std::to_string(header.first_char) + " to " +
            std::to_string(header.last_char) + ", grid " + std::to_string(header.grid_width) +
            " x " + std::to_string(header.grid_height) +
            " (the range may not run backwards, grid sizes are 1 to 256)");
    }
    offsets.resize(static_cast<size_t>(header.offset_entry_count()));
    if (file.size() < tree_start() + CODE_ENTRY_SIZE) {
        throw std::runtime_error("the file ends inside its offset table");
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = load_le32(&file[OFFSET_TABLE_START + 4 * i]);
    }
    tree.set_entry_bytes(0, &file[tree_start()]);
    if (file.size() < tree_end()) {
        throw std::runtime_error("the file ends inside its code tree");
    }
    for (size_t i = 1; i <= tree.node_count(); ++i) {
        tree.set_entry_bytes(i, &file[tree_start() + CODE_ENTRY_SIZE * i]);
    }
}

Bytes FontView::record(int32_t glyph_index) const {
    const auto k = static_cast<size_t>(glyph_index);
    if (offsets[k + 1] < offsets[k] || offsets[k + 1] > file.size()) {
        return {};
    }
    const size_t length = offsets[k + 1] - offsets[k];
    if (length > GLYPH_BUFFER_SIZE) {
        return {};
    }
    Bytes record(GLYPH_BUFFER_SIZE);
    const int32_t n = decode_glyph(
        header.grid_width, header.grid_height, tree, file.data() + offsets[k], record.data(),
        static_cast<uint16_t>(length), GLYPH_BUFFER_SIZE, glyph_index, header.font_type);
    record.resize(static_cast<size_t>(n));
    return record;
}

uint32_t FontView::record_checksum() const {
    uint32_t sum = 0;
    for (int32_t k = 0; k < header.glyph_count(); ++k) {
        for (uint8_t byte : record(k)) {
            sum += byte;
        }
    }
    return sum;
}

} // namespace quilmar::toolkit
