/*
 * Converts between the font file's raw bytes and the structures that describe its header and code
 * tree. On reading, the signature is matched first and the resulting type is passed to the header
 * parser, which does not look at the signature itself. Writing puts both back together as 12
 * bytes. Nothing here checks ranges while parsing, so a caller has to ask is_valid() before
 * relying on a parsed header.
 */
#include "format/font_file.hpp"

#include "format/little_endian.hpp"

namespace quilmar {

std::optional<FontType> font_type_of(const Signature& signature) {
    if (signature == SIGNATURE_LINEAR) {
        return FontType::FONT_LINEAR;
    }
    if (signature == SIGNATURE_BEZIER) {
        return FontType::FONT_BEZIER;
    }
    if (signature == SIGNATURE_BEZIER_SCRAMBLED) {
        return FontType::FONT_BEZIER_SCRAMBLED;
    }
    return std::nullopt;
}

const Signature& signature_of(FontType font_type) {
    switch (font_type) {
    case FontType::FONT_BEZIER:
        return SIGNATURE_BEZIER;
    case FontType::FONT_BEZIER_SCRAMBLED:
        return SIGNATURE_BEZIER_SCRAMBLED;
    case FontType::FONT_LINEAR:
        break;
    }
    // Linear shares this return with any value outside the enumerators, so a reference to a
    // constant always comes back.
    return SIGNATURE_LINEAR;
}

bool FontHeader::is_valid() const {
    auto grid_ok = [](int16_t size) { return size >= 1 && size <= MAX_GRID_SIZE; };
    // With first_char 32, a last_char of 31 gives count 0 and passes; 30 gives -1 and fails.
    return glyph_count() >= 0 && grid_ok(grid_width) && grid_ok(grid_height);
}

// `bytes` starts after the signature, so each offset is 4 less than in serialize_header.
FontHeader parse_header_fields(FontType font_type, const uint8_t* bytes) {
    FontHeader header;
    header.font_type = font_type;
    header.first_char = static_cast<int16_t>(load_le16(bytes));
    header.last_char = static_cast<int16_t>(load_le16(bytes + 2));
    header.grid_width = static_cast<int16_t>(load_le16(bytes + 4));
    header.grid_height = static_cast<int16_t>(load_le16(bytes + 6));
    return header;
}

std::array<uint8_t, FONT_HEADER_SIZE> serialize_header(const FontHeader& header) {
    std::array<uint8_t, FONT_HEADER_SIZE> bytes{};
    const Signature& signature = signature_of(header.font_type);
    for (size_t i = 0; i < signature.size(); ++i) {
        bytes[i] = signature[i];
    }
    store_le16(&bytes[4], static_cast<uint16_t>(header.first_char));
    store_le16(&bytes[6], static_cast<uint16_t>(header.last_char));
    store_le16(&bytes[8], static_cast<uint16_t>(header.grid_width));
    store_le16(&bytes[10], static_cast<uint16_t>(header.grid_height));
    return bytes;
}

uint32_t CodeTreeTable::checksum() const {
    const CodeNode& header = entries[0];
    return uint32_t{header.right_symbol} | (uint32_t{header.left_child} << 8) |
           (uint32_t{header.right_child} << 16);
}

// Checksum bits from 24 up are dropped: 0x12345678 is stored as 78 56 34, and checksum() gives
// back 0x345678.
void CodeTreeTable::set_header(uint8_t node_count, uint32_t checksum) {
    CodeNode& header = entries[0];
    header.left_symbol = node_count;
    header.right_symbol = static_cast<uint8_t>(checksum);
    header.left_child = static_cast<uint8_t>(checksum >> 8);
    header.right_child = static_cast<uint8_t>(checksum >> 16);
}

std::array<uint8_t, CODE_ENTRY_SIZE> CodeTreeTable::entry_bytes(size_t i) const {
    const CodeNode& e = entries[i];
    return {e.left_symbol, e.right_symbol, e.left_child, e.right_child};
}

// The index is unchecked; `i` must be below CODE_TREE_ENTRIES.
void CodeTreeTable::set_entry_bytes(size_t i, const uint8_t* bytes) {
    entries[i] = CodeNode{bytes[0], bytes[1], bytes[2], bytes[3]};
}

} // namespace quilmar
