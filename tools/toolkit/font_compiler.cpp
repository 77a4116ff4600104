#include "toolkit/font_compiler.hpp"

#include "glyph/grid_check.hpp"
#include "toolkit/character_code.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::toolkit {
namespace {

constexpr int LIMIT = static_cast<int>(GLYPH_BUFFER_SIZE);

[[noreturn]] void glyph_too_large(const FontSource& source, size_t k, const char* what,
                                  size_t size) {
    const int32_t code = source.header.first_char + static_cast<int32_t>(k);
    throw TextError(source.glyph_lines[k], 1,
                    "expected a glyph whose " + std::string(what) + " fits " +
                        std::to_string(LIMIT) + " bytes, found glyph " + std::to_string(code) +
                        " with " + std::to_string(size));
}

} // namespace

Bytes compile_font(const FontSource& source) {
    const FontHeader& header = source.header;
    const GlyphFormat format{header.font_type, header.grid_width, header.grid_height};
    Assembly assembly;
    assembly.header = header;
    uint32_t checksum = 0;
    for (size_t k = 0; k < source.glyphs.size(); ++k) {
        const auto glyph_index = static_cast<int32_t>(k);
        const Bytes record = record_of_commands(format, source.glyphs[k], glyph_index);
        if (record.size() > GLYPH_BUFFER_SIZE) {
            glyph_too_large(source, k, "decoded record", record.size());
        }
        for (uint8_t byte : record) {
            checksum += byte;
        }
        assembly.streams.push_back(stream_of_record(format, record, glyph_index));
    }
    Bytes font = assemble_font(assembly, checksum);
    const FontView written(font);
    for (size_t k = 0; k < source.glyphs.size(); ++k) {
        const uint32_t coded = written.offsets[k + 1] - written.offsets[k];
        if (coded > GLYPH_BUFFER_SIZE) {
            glyph_too_large(source, k, "coded data", coded);
        }
    }
    return font;
}

std::vector<GlyphCommands> decompile_font(const FontView& font) {
    std::vector<GlyphCommands> glyphs;
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        const std::string glyph = "glyph " + character_label(font.header.first_char + k);
        const Bytes record = font.record(k);
        if (record.empty()) {
            throw std::runtime_error(glyph + " does not decode");
        }
        if (!record_fits_grid(font.format(), record.data(), static_cast<int32_t>(record.size()),
                              k)) {
            throw std::runtime_error(glyph + " leaves its grid");
        }
        glyphs.push_back(commands_of_record(font.format(), record, k));
    }
    return glyphs;
}

} // namespace quilmar::toolkit
