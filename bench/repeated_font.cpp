/*
 * Builds a larger benchmark font by cycling through a source font's glyphs, and checks such a font
 * against its source. Both paths decode glyphs to commands, which compare equal wherever a glyph
 * stands. Building turns each source glyph into a stream once, then copies the streams in turn
 * under a new header.
 */
#include "repeated_font.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/font_bytes.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_commands.hpp"
#include "wandering_font.hpp"

namespace bench {
namespace {

using quilmar::toolkit::Bytes;
using quilmar::toolkit::FontView;
using quilmar::toolkit::GlyphCommands;

// Every glyph's commands; a scrambled glyph's record is keyed by its
// place, the commands are not.
std::vector<GlyphCommands> commands_of_glyphs(const FontView& font) {
    std::vector<GlyphCommands> glyphs;
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        const Bytes record = font.record(k);
        // An empty record is how the view reports a glyph that fails to decode.
        if (record.empty()) {
            throw std::runtime_error("glyph " + std::to_string(k) + " does not decode");
        }
        glyphs.push_back(quilmar::toolkit::commands_of_record(font.format(), record, k));
    }
    return glyphs;
}

bool same_commands(const GlyphCommands& a, const GlyphCommands& b) {
    // Equal sizes keep b[i] in range below.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].points != b[i].points) {
            return false;
        }
    }
    return true;
}

} // namespace

quilmar::toolkit::Assembly repeated_font(const std::string& source, int glyphs) {
    const FontView font(quilmar::toolkit::open_font_bytes(source));
    const std::vector<GlyphCommands> commands = commands_of_glyphs(font);
    // The modulo below needs at least one stream, or it would divide by zero.
    if (commands.empty()) {
        throw std::runtime_error("the font has no glyphs");
    }
    const quilmar::GlyphFormat format = font.format();
    std::vector<Bytes> streams;
    for (const GlyphCommands& glyph : commands) {
        // Both calls take place 0, so a scrambled record is keyed and read back alike, and its
        // stream can serve at any place.
        streams.push_back(quilmar::toolkit::stream_of_record(
            format, quilmar::toolkit::record_of_commands(format, glyph, 0), 0));
    }
    quilmar::toolkit::Assembly assembly;
    assembly.header =
        bench_header({format.font_type, format.grid_width, format.grid_height}, glyphs);
    for (int k = 0; k < glyphs; ++k) {
        // With 100 source glyphs, glyph 250 takes stream 50.
        assembly.streams.push_back(streams[static_cast<size_t>(k) % streams.size()]);
    }
    return assembly;
}

void check_repeats(const std::string& source, const Bytes& repeated) {
    const std::vector<GlyphCommands> expected =
        commands_of_glyphs(FontView(quilmar::toolkit::open_font_bytes(source)));
    const std::vector<GlyphCommands> found = commands_of_glyphs(FontView(repeated));
    for (size_t k = 0; k < found.size(); ++k) {
        // The same wrap as in building: with 100 source glyphs, glyph 250 is held against source
        // glyph 50.
        if (!same_commands(found[k], expected[k % expected.size()])) {
            throw std::runtime_error("repeated glyph " + std::to_string(k) +
                                     " differs from its source glyph");
        }
    }
}

} // namespace bench
