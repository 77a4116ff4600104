#include "toolkit/paths_font.hpp"

#include <stdexcept>
#include <string>

#include "format/fatal_error.hpp"
#include "glyph/decoder.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/path_stream.hpp"

namespace quilmar::toolkit {
namespace {

std::string too_large(int32_t code, const std::string& what) {
    return "character " + std::to_string(code) + " is too large for this font type: " + what +
           " (at most " + std::to_string(GLYPH_BUFFER_SIZE) + ")";
}

// Adds the bytes of the stream's decoded record to `checksum`, or throws
// when the record does not fit the decoder's buffer.
void add_record(const GlyphFormat& format, const Bytes& stream, int32_t glyph_index, int32_t code,
                uint32_t& checksum) {
    if (stream.size() > GLYPH_BUFFER_SIZE) {
        throw std::runtime_error(
            too_large(code, "its glyph stream has " + std::to_string(stream.size()) + " bytes"));
    }
    static const CodeTreeTable identity = identity_code_tree();
    Bytes record(GLYPH_BUFFER_SIZE);
    const int32_t length = decode_glyph(
        format.grid_width, format.grid_height, identity, stream.data(), record.data(),
        static_cast<uint16_t>(stream.size()), GLYPH_BUFFER_SIZE, glyph_index, format.font_type);
    if (length == 0) {
        throw std::runtime_error(too_large(code, "its decoded record would be longer"));
    }
    for (int32_t i = 0; i < length; ++i) {
        checksum += record[static_cast<size_t>(i)];
    }
}

Bytes stream_for(const GlyphFormat& format, const GlyphPaths& paths, int32_t code) {
    try {
        return stream_of_paths(format, paths);
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(too_large(code, error.what()));
    }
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
        assembly.streams.push_back(stream_for(format, glyphs[k], code));
        add_record(format, assembly.streams.back(), glyph_index, code, checksum);
    }
    Bytes font;
    try {
        font = assemble_font(assembly, checksum);
    } catch (const FatalError& error) {
        throw std::runtime_error(std::string("the code tree cannot be built: ") + error.what());
    }
    const FontView view(font);
    for (int32_t k = 0; k < header.glyph_count(); ++k) {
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
