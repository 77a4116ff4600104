/*
 * Turns one path set per character into a finished font and refuses characters that a reader could
 * not hold. Each path set becomes a decoded record, whose bytes go into the checksum, and then a
 * stream in the assembly, from which assemble_font builds the file. The record's size is tested
 * before assembly, the coded size only after it, by reading the offsets back from the finished
 * font.
 */
#include "toolkit/paths_font.hpp"

#include <stdexcept>
#include <string>

#include "format/fatal_error.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/path_commands.hpp"

namespace quilmar::toolkit {
namespace {

std::string too_large(int32_t code, const std::string& what) {
    return "character " + std::to_string(code) + " is too large for this font type: " + what +
           " (at most " + std::to_string(GLYPH_BUFFER_SIZE) + ")";
}

// The glyph's decoded record, refused when no reader could hold it.
Bytes record_for(const GlyphFormat& format, const GlyphPaths& paths, int32_t glyph_index,
                 int32_t code) {
    Bytes record;
    try {
        record = record_of_paths(format, paths, glyph_index);
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error("character " + std::to_string(code) + ": " + error.what());
    }
    // A record of exactly GLYPH_BUFFER_SIZE bytes still passes; one byte more is refused.
    if (record.size() > GLYPH_BUFFER_SIZE) {
        throw std::runtime_error(
            too_large(code, "its decoded record has " + std::to_string(record.size()) + " bytes"));
    }
    return record;
}

} // namespace

Bytes font_of_paths(const FontHeader& header, const std::vector<GlyphPaths>& glyphs) {
    const GlyphFormat format{header.font_type, header.grid_width, header.grid_height};
    Assembly assembly;
    assembly.header = header;
    uint32_t checksum = 0;
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const auto glyph_index = static_cast<int32_t>(k);
        const int32_t code = header.first_char + glyph_index;
        const Bytes record = record_for(format, glyphs[k], glyph_index, code);
        for (uint8_t byte : record) {
            // Summed over the decoded record, not over its stream, and wrapping modulo 2^32.
            checksum += byte;
        }
        assembly.streams.push_back(stream_of_record(format, record, glyph_index));
    }
    Bytes font;
    try {
        font = assemble_font(assembly, checksum);
    } catch (const FatalError& error) {
        throw std::runtime_error(std::string("the code tree cannot be built: ") + error.what());
    }
    const FontView view(font);
    for (int32_t k = 0; k < header.glyph_count(); ++k) {
        // The coded data of glyph k ends where that of glyph k + 1 begins, so the table needs one
        // entry more than there are glyphs: offsets 100 and 340 make 240 bytes.
        const uint32_t coded =
            view.offsets[static_cast<size_t>(k) + 1] - view.offsets[static_cast<size_t>(k)];
        if (coded > GLYPH_BUFFER_SIZE) {
            const int32_t code = header.first_char + k;
            throw std::runtime_error(
                too_large(code, "its coded data has " + std::to_string(coded) + " bytes"));
        }
    }
    return font;
}

} // namespace quilmar::toolkit
