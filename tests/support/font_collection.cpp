/*
 * Joins whole fonts into one collection. Space for the header and all offsets is reserved first,
 * so each font's start can be filled in as the font is appended. Reads and writes go through at(),
 * so a font too short for its own table directory throws std::out_of_range.
 */
#include "support/font_collection.hpp"

#include <stdexcept>

namespace quilmar::test {
namespace {

uint32_t load_be32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes.at(at)} << 24 | uint32_t{bytes.at(at + 1)} << 16 |
           uint32_t{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
}

void store_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

} // namespace

std::vector<uint8_t> font_collection(const std::vector<std::vector<uint8_t>>& fonts) {
    // "ttcf", version 1.0, the number of fonts and each font's offset.
    std::vector<uint8_t> out = {'t', 't', 'c', 'f', 0, 1, 0, 0};
    out.resize(12 + 4 * fonts.size());
    store_be32(out, 8, static_cast<uint32_t>(fonts.size()));
    for (size_t n = 0; n < fonts.size(); ++n) {
        // Each font starts on a multiple of four: a size of 45 is padded with zeros to 48.
        out.resize((out.size() + 3) / 4 * 4);
        const auto start = static_cast<uint32_t>(out.size());
        store_be32(out, 12 + 4 * n, start);
        std::vector<uint8_t> font = fonts[n];
        // The table directory: 12 bytes, then 16 a table, the offset at 8.
        const size_t tables = size_t{font.at(4)} << 8 | font.at(5);
        for (size_t t = 0; t < tables; ++t) {
            const size_t at = 12 + 16 * t + 8;
            // Table offsets count from the start of the whole collection, not of the font.
            store_be32(font, at, load_be32(font, at) + start);
        }
        out.insert(out.end(), font.begin(), font.end());
    }
    return out;
}

} // namespace quilmar::test
