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
#include "wandering_font.hpp"

namespace {

using quilmar::toolkit::Bytes;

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
    bench::FontShape shape{};
    if (argc != 6 || !bench::shape_of(argv[1], shape)) {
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
    const quilmar::toolkit::Assembly assembly = bench::wandering_font(shape, glyphs, points);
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
