// make_samples DIR: writes the project's sample fonts, the digits 0 to 9 on
// a grid 24 wide and 36 high, one font of each type:
//   DIR/digits-linear.qfont, DIR/digits-bezier.qfont, DIR/digits-scrambled.qfont
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/font_assembly.hpp"
#include "toolkit/glyph_drawing.hpp"

namespace {

using quilmar::FontHeader;
using quilmar::FontType;
using quilmar::toolkit::Contour;
using quilmar::toolkit::Outline;

// The points in digits() stay inside this grid: x runs from 3 to 21 and y from 2 to 33.
constexpr int GRID_WIDTH = 24;
constexpr int GRID_HEIGHT = 36;

// Drawn with y growing upwards; the digits stand on y = 2.
std::vector<Outline> digits() {
    const Contour box = {{{4, 2}, {19, 2}, {19, 33}, {4, 33}, {4, 2}}};
    const Contour bar = {{{4, 18}, {19, 18}}};
    // Seven points make a start and two cubic pieces of three points each: from (12, 2) by way of
    // (21, 2) and (21, 33) to (12, 33), then down the left side back to the start.
    const Contour oval = {{{12, 2}, {21, 2}, {21, 33}, {12, 33}, {3, 33}, {3, 2}, {12, 2}}, true};
    // The place in the list decides the character: write_font hands the streams on in this order,
    // under a header that runs from '0' to '9'. assemble_font throws unless there is one stream
    // per glyph, so the list and that range must change together.
    return {
        {oval, {{{8, 8}, {16, 27}}}},
        {{{{12, 2}, {12, 33}, {8, 29}}}, {{{8, 2}, {16, 2}}}},
        {{{{4, 33}, {19, 33}, {19, 18}, {4, 18}, {4, 2}, {19, 2}}}},
        {{{{4, 33}, {19, 33}, {19, 2}, {4, 2}}}, {{{8, 18}, {19, 18}}}},
        {{{{4, 33}, {4, 18}, {19, 18}}}, {{{15, 33}, {15, 2}}}},
        {{{{19, 33}, {4, 33}, {4, 18}, {19, 18}, {19, 2}, {4, 2}}}},
        {{{{19, 33}, {4, 33}, {4, 2}, {19, 2}, {19, 18}, {4, 18}}}},
        {{{{4, 33}, {19, 33}, {8, 2}}}},
        {box, bar},
        {{{{19, 18}, {4, 18}, {4, 33}, {19, 33}, {19, 2}, {4, 2}}}},
    };
}

bool write_font(const std::string& path, FontType font_type) {
    quilmar::toolkit::Assembly assembly;
    assembly.header = FontHeader{font_type, '0', '9', GRID_WIDTH, GRID_HEIGHT};
    for (const Outline& digit : digits()) {
        assembly.streams.push_back(
            quilmar::toolkit::stream_of(font_type, GRID_WIDTH, GRID_HEIGHT, digit));
    }
    uint32_t checksum = 0;
    const quilmar::GlyphFormat format{font_type, GRID_WIDTH, GRID_HEIGHT};
    // The checksum comes from decoding the streams, so a digit that does not decode ends the run
    // before the file is opened and truncated.
    if (!quilmar::toolkit::record_checksum(format, assembly.streams, checksum)) {
        std::fprintf(stderr, "make_samples: a drawn glyph does not decode\n");
        return false;
    }
    const auto font = quilmar::toolkit::assemble_font(assembly, checksum);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.data()),
              static_cast<std::streamsize>(font.size()));
    // Closing writes out what is still buffered, so the test below also sees an error that shows
    // only then, such as a full disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The first font that fails stops the rest; those written before it stay in the directory.
    const bool ok = write_font(dir + "/digits-linear.qfont", quilmar::FONT_LINEAR) &&
                    write_font(dir + "/digits-bezier.qfont", quilmar::FONT_BEZIER) &&
                    write_font(dir + "/digits-scrambled.qfont", quilmar::FONT_BEZIER_SCRAMBLED);
    return ok ? 0 : 1;
}
