/*
 * Compiles a font's text into a font file and turns single glyphs of a font back into commands.
 * The writer takes bytes strictly front to back, yet the offset table stands ahead of the glyphs,
 * so compile_font works in passes. The first makes the glyph streams, spools them and counts their
 * bytes, from which the code tree is built. The second measures each coded length to fill the
 * offsets, and the last codes the streams again and writes them. Glyph order is kept throughout,
 * since lines and offsets are looked up by glyph index.
 */
#include "toolkit/font_compiler.hpp"

#include <stdexcept>

#include "format/little_endian.hpp"
#include "glyph/grid_check.hpp"
#include "huffman/code_table.hpp"
#include "huffman/code_tree.hpp"
#include "huffman/code_words.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/glyphs_on_threads.hpp"
#include "toolkit/stream_spool.hpp"

namespace quilmar::toolkit {
namespace {

constexpr int LIMIT = static_cast<int>(GLYPH_BUFFER_SIZE);

// Reports the error at the glyph's own line in the text, column 1, so that it can be found in the
// source even when a later pass raises it.
[[noreturn]] void glyph_too_large(const FontHeader& header, size_t k, int line, const char* what,
                                  size_t size) {
    const int32_t code = header.first_char + static_cast<int32_t>(k);
    throw TextError(line, 1,
                    "expected a glyph whose " + std::string(what) + " fits " +
                        std::to_string(LIMIT) + " bytes, found glyph " + std::to_string(code) +
                        " with " + std::to_string(size));
}

// The first pass: every glyph's stream, its byte counts and the checksum.
struct ReadGlyphs {
    StreamSpool streams;
    // Counts the bytes of the streams, which are what gets coded, whereas the checksum sums the
    // bytes of the decoded records.
    ByteCounts counts{};
    uint32_t checksum = 0;
    std::vector<int> lines; // each glyph's `glyph` line
};

// What the first pass makes of one glyph's commands, on any thread.
struct MadeGlyph {
    // Each glyph carries its own counts and sum, so the threads share no totals; these are added
    // up afterwards, one glyph at a time.
    Bytes stream;
    ByteCounts counts{};
    uint32_t record_sum = 0;
    int line = 0;
};

MadeGlyph make_glyph(const FontHeader& header, size_t k, const TextGlyph& glyph) {
    const GlyphFormat format{header.font_type, header.grid_width, header.grid_height};
    const Bytes record = record_of_commands(format, glyph.commands, glyph.glyph_index);
    // Checked on the record before a stream is made of it. The coded form has the same limit, but
    // its length is known only once the tree exists.
    if (record.size() > GLYPH_BUFFER_SIZE) {
        glyph_too_large(header, k, glyph.line, "decoded record", record.size());
    }
    MadeGlyph made;
    for (uint8_t byte : record) {
        made.record_sum += byte;
    }
    made.stream = stream_of_record(format, record, glyph.glyph_index);
    for (uint8_t byte : made.stream) {
        ++made.counts[byte];
    }
    made.line = glyph.line;
    return made;
}

// The text's lines are taken on the calling thread; every glyph's are
// read as commands and made on every processor there is, and kept in
// order.
void read_glyphs(FontTextReader& text, ReadGlyphs& glyphs, ProgressMeter* progress) {
    const FontHeader& header = text.header();
    in_order_on_threads<GlyphLines, MadeGlyph>(
        static_cast<size_t>(header.glyph_count()),
        [&](size_t) {
            GlyphLines lines;
            // The reader refuses a text that ends before the last glyph.
            if (!text.next_glyph_lines(lines)) {
                throw std::logic_error("the text ended before its last glyph");
            }
            return lines;
        },
        [&](size_t k, const GlyphLines& lines) {
            TextGlyph glyph;
            text.read_glyph(lines, glyph);
            return make_glyph(header, k, glyph);
        },
        [&](const MadeGlyph& made) {
            glyphs.checksum += made.record_sum;
            for (size_t byte = 0; byte < made.counts.size(); ++byte) {
                glyphs.counts[byte] += made.counts[byte];
            }
            // The spool and lines grow together, so entry k of either belongs to glyph k. The
            // later passes depend on that.
            glyphs.streams.add(made.stream);
            glyphs.lines.push_back(made.line);
            if (progress != nullptr) {
                progress->step();
            }
            return true;
        });
    // The text's end is checked with its last glyph; for a font without
    // glyphs, here.
    TextGlyph past_the_range;
    // Asking for one glyph more than the range holds makes the reader look at the text's end.
    // Getting one would mean that the reader and the header disagree.
    if (text.next_glyph(past_the_range)) {
        throw std::logic_error("the text held a glyph past its range");
    }
}

void write_le32(const ByteWriter& write, uint32_t value) {
    uint8_t le[4];
    store_le32(le, value);
    write(le, 4);
}

} // namespace

void compile_font(FontTextReader& text, const ByteWriter& write, ProgressMeter* progress) {
    const FontHeader& header = text.header();
    if (progress != nullptr) {
        progress->set_total(header.glyph_count());
    }
    ReadGlyphs glyphs;
    read_glyphs(text, glyphs, progress);
    CodeTreeTable tree;
    build_code_tree(tree, glyphs.counts, glyphs.checksum);
    CodeTable codes;
    // A font whose streams hold no bytes has no nodes and therefore no codes to make; the table
    // stays as it was constructed.
    if (tree.node_count() > 0) {
        make_codes(tree, codes, 1, 0);
    }
    const CodeWords words(codes);

    // Every glyph's coded length, before anything is written. Both passes
    // over the streams code them on every processor there is.
    const size_t tree_end = FONT_HEADER_SIZE + 4 * (glyphs.lines.size() + 1) +
                            CODE_ENTRY_SIZE * (size_t{tree.node_count()} + 1);
    // Starts with the end of the tree, where the first glyph begins, and grows by each coded
    // length. From 1000, the lengths 10, 0 and 5 give 1000, 1010, 1010 and 1015.
    std::vector<uint32_t> offsets{static_cast<uint32_t>(tree_end)};
    glyphs.streams.rewind();
    in_order_on_threads<Bytes, uint32_t>(
        glyphs.streams.size(), [&](size_t) { return glyphs.streams.next(); },
        [&](size_t k, const Bytes& stream) {
            uint32_t bits = 0;
            words.coded_bits(stream.data(), static_cast<int32_t>(stream.size()), bits);
            // Each glyph begins on a whole byte, so its bits are rounded up: 16 bits take 2 bytes,
            // 17 take 3 and an empty stream none.
            const uint32_t coded = (bits + 7) / 8;
            if (coded > GLYPH_BUFFER_SIZE) {
                glyph_too_large(header, k, glyphs.lines[k], "coded data", coded);
            }
            return coded;
        },
        [&](uint32_t coded) {
            offsets.push_back(offsets.back() + coded);
            return true;
        });

    // Every length is known and within its limit by now, so a glyph that is too large stops the
    // compilation before any output.
    const auto header_bytes = serialize_header(header);
    write(header_bytes.data(), header_bytes.size());
    for (uint32_t offset : offsets) {
        write_le32(write, offset);
    }
    for (size_t i = 0; i <= tree.node_count(); ++i) {
        const auto entry = tree.entry_bytes(i);
        write(entry.data(), entry.size());
    }
    // The measuring pass has read the spool to its end, so it must be rewound before the same
    // streams can be read again.
    glyphs.streams.rewind();
    in_order_on_threads<Bytes, Bytes>(
        glyphs.streams.size(), [&](size_t) { return glyphs.streams.next(); },
        [&](size_t k, const Bytes& stream) {
            const size_t expected = offsets[k + 1] - offsets[k];
            // The buffer is longer than the glyph by the slack that code_stream is given to work
            // with. The resize below cuts it off again so that it does not reach the file.
            Bytes coded(expected + CODE_WORDS_SLACK);
            const size_t length =
                words.code_stream(stream.data(), static_cast<int32_t>(stream.size()), coded.data());
            // The offsets are already written and cannot be corrected, so a differing length must
            // stop here; it would misplace every glyph that follows.
            if (length != expected) {
                throw std::logic_error("a glyph's coded length changed between the passes");
            }
            coded.resize(length);
            return coded;
        },
        [&](const Bytes& coded) {
            write(coded.data(), coded.size());
            return true;
        });
}

// Fetches the coded bytes itself. A caller that already holds them, for instance to decode on
// another thread, uses the overload below.
GlyphCommands decompile_glyph(const FontView& font, int32_t glyph_index) {
    return decompile_glyph(font, glyph_index, font.found_coded_bytes(glyph_index));
}

GlyphCommands decompile_glyph(const FontView& font, int32_t glyph_index,
                              const std::optional<Bytes>& coded) {
    const int32_t k = glyph_index;
    const Bytes record = font.record(k, coded);
    if (record.empty()) {
        throw std::runtime_error("glyph " + character_label(font.header.first_char + k) +
                                 " does not decode");
    }
    // Tested before the record is read as commands, so a caller gets either commands from a record
    // that fits the grid or an exception naming the character.
    if (!record_fits_grid(font.format(), record.data(), static_cast<int32_t>(record.size()), k)) {
        throw std::runtime_error("glyph " + character_label(font.header.first_char + k) +
                                 " leaves its grid");
    }
    return commands_of_record(font.format(), record, k);
}

} // namespace quilmar::toolkit
