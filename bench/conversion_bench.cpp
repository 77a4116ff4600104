// Whole conversions of a large font of each type, and the glyph decoder on
// its own. The font: 4096 glyphs, each a star of 64 points on a 256 x 200
// grid, so the glyph data is about a megabyte of coded bits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/conversion.hpp"
#include "glyph/decoder.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/glyph_drawing.hpp"

namespace {

using quilmar::FontType;
using quilmar::toolkit::Bytes;

constexpr int GRID_WIDTH = 256;
constexpr int GRID_HEIGHT = 200;
constexpr int GLYPHS = 4096;

quilmar::toolkit::Outline star(int k) {
    quilmar::toolkit::Contour contour;
    for (int i = 0; i < 64; ++i) {
        const double angle = 2 * M_PI * i / 64 + k * 0.01;
        const double radius = (i % 2 ? 40 : 90) + k % 7;
        contour.points.push_back({128 + static_cast<int>(radius * std::cos(angle)),
                                  100 + static_cast<int>(radius * 0.9 * std::sin(angle))});
    }
    contour.points.push_back(contour.points.front());
    return {contour};
}

quilmar::toolkit::Assembly star_font(FontType type) {
    quilmar::toolkit::Assembly assembly;
    assembly.header = quilmar::FontHeader{type, 0, GLYPHS - 1, GRID_WIDTH, GRID_HEIGHT};
    for (int k = 0; k < GLYPHS; ++k) {
        assembly.streams.push_back(
            quilmar::toolkit::stream_of(type, GRID_WIDTH, GRID_HEIGHT, star(k)));
    }
    return assembly;
}

std::string write_font(FontType type, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    const Bytes font = quilmar::toolkit::assemble_font(star_font(type), 0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()),
               static_cast<std::streamsize>(font.size()));
    return path;
}

void BM_Conversion(benchmark::State& state) {
    const auto type = static_cast<FontType>(state.range(0));
    const std::string input = write_font(type, "quilmar-bench-in");
    const std::string output = input + "-turned";
    // The tool's console goes to /dev/null while it runs; the report keeps stdout.
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    const int null_device = open("/dev/null", O_WRONLY);
    dup2(null_device, STDOUT_FILENO);
    for (auto _ : state) {
        std::filesystem::remove(output);
        quilmar::run_conversion({input, output});
    }
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    close(null_device);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(input)));
    std::filesystem::remove(output);
    std::filesystem::remove(input);
}
BENCHMARK(BM_Conversion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_DecodeGlyph(benchmark::State& state) {
    const auto type = static_cast<FontType>(state.range(0));
    const auto assembly = star_font(type);
    const Bytes font = quilmar::toolkit::assemble_font(assembly, 0);
    // Decode the first glyph of the assembled font with its own tree.
    quilmar::CodeTreeTable tree;
    const size_t tree_start = quilmar::OFFSET_TABLE_START + 4 * (GLYPHS + 1);
    tree.set_entry_bytes(0, &font[tree_start]);
    for (size_t i = 1; i <= tree.node_count(); ++i) {
        tree.set_entry_bytes(i, &font[tree_start + 4 * i]);
    }
    const size_t first = tree_start + 4 * (tree.node_count() + 1u);
    const auto coded_len =
        static_cast<uint16_t>(font.size() - first > 16384 ? 16384 : font.size() - first);
    Bytes record(quilmar::GLYPH_BUFFER_SIZE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quilmar::decode_glyph(GRID_WIDTH, GRID_HEIGHT, tree, &font[first],
                                                       record.data(), coded_len, 16384, 0, type));
    }
}
BENCHMARK(BM_DecodeGlyph)->DenseRange(0, 2);

} // namespace

BENCHMARK_MAIN();
