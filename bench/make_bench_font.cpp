// make_bench_font TYPE GLYPHS POINTS FONT PEER: writes a font of GLYPHS
// glyphs of TYPE (lines, bezier or scrambled), each of about POINTS points
// wandering over its grid; with TYPE leaping a linear font whose points
// land anywhere on the grid, with TYPE alternating a Bezier font whose
// glyphs mix their kinds of command; and PEER, a gzip file of exactly the
// symbols of every glyph stream of the font, coded with Huffman codes
// only. Unpacking the peer is one mature Huffman decode of the symbols
// that one pass of a conversion decodes, which makes it the yardstick of
// the benchmark.
//
// make_bench_font repeat SOURCE GLYPHS FONT PEER: the same for a font of
// GLYPHS glyphs that repeat those of the font SOURCE over and over.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "alternating_font.hpp"
#include "repeated_font.hpp"
#include "toolkit/font_assembly.hpp"
#include "wandering_font.hpp"

namespace {

using quilmar::toolkit::Assembly;
using quilmar::toolkit::Bytes;

constexpr const char* USAGE =
    "usage: make_bench_font lines|bezier|scrambled|leaping|alternating GLYPHS POINTS FONT PEER\n"
    "       make_bench_font repeat SOURCE GLYPHS FONT PEER\n";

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

// A whole decimal number from `low` to `high`, or false.
bool number_in(const char* text, long low, long high, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// The font's bytes, its checksum taken from its streams; empty if a stream
// does not decode.
Bytes font_bytes(const Assembly& assembly) {
    uint32_t checksum = 0;
    const quilmar::GlyphFormat format{assembly.header.font_type, assembly.header.grid_width,
                                      assembly.header.grid_height};
    if (!quilmar::toolkit::record_checksum(format, assembly.streams, checksum)) {
        return {};
    }
    return quilmar::toolkit::assemble_font(assembly, checksum);
}

// The assembly that the arguments ask for; false, with a message, for bad
// usage.
bool assembly_of(char** argv, Assembly& assembly) {
    const std::string mode = argv[1];
    int glyphs = 0;
    if (mode == "repeat") {
        if (!number_in(argv[3], 1, 65536, glyphs)) {
            std::fprintf(stderr, "make_bench_font: 1 to 65536 glyphs\n");
            return false;
        }
        assembly = bench::repeated_font(argv[2], glyphs);
        return true;
    }
    bench::FontShape shape{};
    const bool alternating = mode == "alternating";
    if (!bench::shape_of(alternating ? "bezier" : mode, shape)) {
        std::fputs(USAGE, stderr);
        return false;
    }
    int points = 0;
    if (!number_in(argv[2], 1, 65536, glyphs) || !number_in(argv[3], 2, 100000, points)) {
        std::fprintf(stderr, "make_bench_font: 1 to 65536 glyphs of 2 to 100000 points\n");
        return false;
    }
    assembly = alternating ? bench::alternating_font(shape, glyphs, points)
                           : bench::wandering_font(shape, glyphs, points);
    return true;
}

int make_font(char** argv) {
    Assembly assembly;
    if (!assembly_of(argv, assembly)) {
        return 2;
    }
    const Bytes font = font_bytes(assembly);
    if (font.empty()) {
        std::fprintf(stderr, "make_bench_font: a generated glyph does not decode\n");
        return 1;
    }
    if (std::string(argv[1]) == "repeat") {
        bench::check_repeats(argv[2], font);
    }
    if (!write_file(argv[4], font) || !write_peer(argv[5], assembly.streams)) {
        std::fprintf(stderr, "make_bench_font: cannot write the output files\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    try {
        return make_font(argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_bench_font: %s\n", error.what());
        return 1;
    }
}
