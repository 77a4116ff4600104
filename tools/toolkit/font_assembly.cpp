/*
 * Builds the bytes of a whole font from glyph streams that are not yet coded: header, offsets,
 * code tree, then the coded glyphs. assemble_font makes a tree from how often each byte occurs and
 * leaves the coding and layout to assemble_font_with_tree, which also takes a tree made elsewhere.
 * The checksum that goes into the tree has to be computed first, by record_checksum.
 */
#include "toolkit/font_assembly.hpp"

#include <algorithm>
#include <stdexcept>

#include "format/little_endian.hpp"
#include "glyph/decoder.hpp"
#include "huffman/code_table.hpp"
#include "huffman/code_tree.hpp"
#include "huffman/code_words.hpp"

namespace quilmar::toolkit {
namespace {

void append_le32(Bytes& bytes, uint32_t value) {
    uint8_t le[4];
    store_le32(le, value);
    bytes.insert(bytes.end(), le, le + 4);
}

} // namespace

// A full tree in which each byte's code is its own eight bits, so that the decoder can read
// streams that are not coded. Each step from root 1 goes to 2n or 2n + 1; seven steps reach nodes
// 128 to 255, and the eighth bit picks the symbol. For 65, binary 01000001, the first seven bits
// make 32 and lead to node 160, whose right symbol is 2 * 32 + 1 = 65.
CodeTreeTable identity_code_tree() {
    CodeTreeTable tree;
    tree.set_header(255, 0);
    for (size_t node = 1; node < 128; ++node) {
        tree.entries[node].left_child = static_cast<uint8_t>(2 * node);
        tree.entries[node].right_child = static_cast<uint8_t>(2 * node + 1);
    }
    for (size_t node = 128; node < 256; ++node) {
        tree.entries[node].left_symbol = static_cast<uint8_t>(2 * (node - 128));
        tree.entries[node].right_symbol = static_cast<uint8_t>(2 * (node - 128) + 1);
    }
    return tree;
}

bool record_checksum(const GlyphFormat& format, const std::vector<Bytes>& streams,
                     uint32_t& checksum) {
    const CodeTreeTable tree = identity_code_tree();
    Bytes record(GLYPH_BUFFER_SIZE);
    checksum = 0;
    for (size_t k = 0; k < streams.size(); ++k) {
        const Bytes& stream = streams[k];
        const int32_t length =
            decode_glyph(format.grid_width, format.grid_height, tree, stream.data(), record.data(),
                         static_cast<uint16_t>(stream.size()), static_cast<uint16_t>(record.size()),
                         static_cast<int32_t>(k), format.font_type);
        // A length of 0 means the glyph did not decode; `checksum` then holds only the sum of the
        // glyphs before it.
        if (length == 0) {
            return false;
        }
        for (int32_t i = 0; i < length; ++i) {
            checksum += record[static_cast<size_t>(i)];
        }
    }
    return true;
}

Bytes assemble_font(const Assembly& assembly, uint32_t checksum) {
    ByteCounts counts{};
    for (const Bytes& stream : assembly.streams) {
        for (uint8_t byte : stream) {
            ++counts[byte];
        }
    }
    CodeTreeTable tree;
    build_code_tree(tree, counts, checksum);
    return assemble_font_with_tree(assembly, tree);
}

Bytes assemble_font_with_tree(const Assembly& assembly, const CodeTreeTable& tree) {
    CodeTable codes;
    if (tree.node_count() > 0) {
        make_codes(tree, codes, 1, 0);
    }
    const FontHeader& header = assembly.header;
    const auto entry_count = static_cast<size_t>(header.offset_entry_count());
    // There is one offset more than glyphs, for the end of the last one: ten glyphs need eleven
    // entries.
    if (assembly.streams.size() + 1 != entry_count) {
        throw std::invalid_argument("one stream per glyph");
    }

    // Coded as the conversion codes its glyphs, a whole stream at a time.
    const CodeWords words(codes);
    Bytes glyph_data;
    std::vector<uint32_t> relative_offsets;
    for (const Bytes& stream : assembly.streams) {
        const auto stream_len = static_cast<int32_t>(stream.size());
        uint32_t bits = 0;
        if (!words.coded_bits(stream.data(), stream_len, bits)) {
            throw std::invalid_argument("a stream byte has no code in the tree");
        }
        const size_t start = glyph_data.size();
        relative_offsets.push_back(static_cast<uint32_t>(start));
        // Bits are rounded up to whole bytes, 13 bits to 2, so each glyph starts on a byte. The
        // slack is room for code_stream to write in, and the next line cuts the data back to the
        // length it returns.
        glyph_data.resize(start + (bits + 7) / 8 + CODE_WORDS_SLACK);
        glyph_data.resize(start + words.code_stream(stream.data(), stream_len, &glyph_data[start]));
    }
    relative_offsets.push_back(static_cast<uint32_t>(glyph_data.size()));

    const auto header_bytes = serialize_header(header);
    Bytes font(header_bytes.begin(), header_bytes.end());
    // The tree takes one entry more than it has nodes, because nodes count from 1 and entry 0 is
    // stored as well.
    const size_t tree_end =
        FONT_HEADER_SIZE + 4 * entry_count + CODE_ENTRY_SIZE * (size_t{tree.node_count()} + 1);
    const uint32_t first =
        assembly.first_offset != 0 ? assembly.first_offset : static_cast<uint32_t>(tree_end);
    for (uint32_t offset : relative_offsets) {
        append_le32(font, first + offset);
    }
    for (size_t i = 0; i <= tree.node_count(); ++i) {
        const auto entry = tree.entry_bytes(i);
        font.insert(font.end(), entry.begin(), entry.end());
    }
    // A first_offset beyond the tree leaves a gap; zeros fill it so that the glyph data begins
    // where the offsets say.
    font.resize(std::max<size_t>(font.size(), first), 0);
    font.insert(font.end(), glyph_data.begin(), glyph_data.end());
    return font;
}

} // namespace quilmar::toolkit
