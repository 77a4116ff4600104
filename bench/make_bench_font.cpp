// make_bench_font TYPE GLYPHS POINTS FONT PEER: writes a font of GLYPHS
// glyphs of TYPE (lines, bezier or scrambled), each of about POINTS points
// wandering over its grid, and PEER, a gzip file of exactly the symbols of
// every glyph stream of the font, coded with Huffman codes only. Unpacking
// the peer is one mature Huffman decode of the symbols that one pass of a
// conversion decodes, which makes it the yardstick of the benchmark.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/font_assembly.hpp"
#include "toolkit/glyph_drawing.hpp"

namespace {

using quilmar::FontType;
using quilmar::toolkit::Bytes;
using quilmar::toolkit::Contour;
using quilmar::toolkit::Outline;
using quilmar::toolkit::Point;

struct FontShape {
    FontType type;
    int grid_width;
    int grid_height;
};

bool shape_of(const std::string& name, FontShape& shape) {
    if (name == "lines") {
        shape = {quilmar::FONT_LINEAR, 250, 200};
    } else if (name == "bezier") {
        shape = {quilmar::FONT_BEZIER, 180, 240};
    } else if (name == "scrambled") {
        shape = {quilmar::FONT_BEZIER_SCRAMBLED, 120, 160};
    } else {
        return false;
    }
    return true;
}

// A small deterministic generator, so that every run makes the same fonts.
class Wander {
  public:
    explicit Wander(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    int below(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(n));
    }

    // A step of the walk: mostly short, now and then across the grid.
    int step(int size) { return below(8) == 0 ? below(size) - size / 2 : below(41) - 20; }

  private:
    uint32_t state_;
};

int clamp(int value, int size) {
    return value < 0 ? 0 : value >= size ? size - 1 : value;
}

// Contours of 40 to 200 points; neighbouring points always differ, as the
// scrambled form's polygons require.
Outline wandering_outline(const FontShape& shape, int point_budget, uint32_t seed) {
    Wander wander(seed);
    Outline outline;
    Point at{wander.below(shape.grid_width), wander.below(shape.grid_height)};
    for (int left = point_budget; left > 0;) {
        Contour contour;
        contour.curved = shape.type != quilmar::FONT_LINEAR && wander.below(2) == 0;
        int n = 40 + wander.below(161);
        if (contour.curved) {
            n = n / 3 * 3 + 1;
        }
        for (int i = 0; i < n; ++i) {
            contour.points.push_back(at);
            Point next{clamp(at.x + wander.step(shape.grid_width), shape.grid_width),
                       clamp(at.y + wander.step(shape.grid_height), shape.grid_height)};
            if (next.x == at.x && next.y == at.y) {
                next.x = at.x == 0 ? 1 : at.x - 1;
            }
            at = next;
        }
        left -= n;
        outline.push_back(contour);
    }
    return outline;
}

bool write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// All streams one after the other, deflated with Huffman codes only.
bool write_peer(const std::string& path, const std::vector<Bytes>& streams) {
    gzFile peer = gzopen(path.c_str(), "wb9h");
    if (peer == nullptr) {
        return false;
    }
    bool ok = true;
    for (const Bytes& stream : streams) {
        if (!stream.empty() && gzwrite(peer, stream.data(), static_cast<unsigned>(stream.size())) !=
                                   static_cast<int>(stream.size())) {
            ok = false;
        }
    }
    return gzclose(peer) == Z_OK && ok;
}

} // namespace

int main(int argc, char** argv) {
    FontShape shape{};
    if (argc != 6 || !shape_of(argv[1], shape)) {
        std::fprintf(stderr,
                     "usage: make_bench_font lines|bezier|scrambled GLYPHS POINTS FONT PEER\n");
        return 2;
    }
    const int glyphs = std::atoi(argv[2]);
    const int points = std::atoi(argv[3]);
    if (glyphs < 1 || glyphs > 65536 || points < 2) {
        std::fprintf(stderr, "make_bench_font: 1 to 65536 glyphs of at least 2 points\n");
        return 2;
    }
    quilmar::toolkit::Assembly assembly;
    // Character codes from 0, or across the whole signed range for the
    // largest fonts.
    const int first_char = glyphs > 32768 ? -32768 : 0;
    assembly.header = quilmar::FontHeader{
        shape.type, static_cast<int16_t>(first_char), static_cast<int16_t>(first_char + glyphs - 1),
        static_cast<int16_t>(shape.grid_width), static_cast<int16_t>(shape.grid_height)};
    for (int k = 0; k < glyphs; ++k) {
        assembly.streams.push_back(quilmar::toolkit::stream_of(
            shape.type, shape.grid_width, shape.grid_height,
            wandering_outline(shape, points, static_cast<uint32_t>(k))));
    }
    uint32_t checksum = 0;
    const quilmar::GlyphFormat format{shape.type, assembly.header.grid_width,
                                      assembly.header.grid_height};
    if (!quilmar::toolkit::record_checksum(format, assembly.streams, checksum)) {
        std::fprintf(stderr, "make_bench_font: a generated glyph does not decode\n");
        return 1;
    }
    if (!write_file(argv[4], quilmar::toolkit::assemble_font(assembly, checksum)) ||
        !write_peer(argv[5], assembly.streams)) {
        std::fprintf(stderr, "make_bench_font: cannot write the output files\n");
        return 1;
    }
    return 0;
}
