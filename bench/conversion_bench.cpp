// Whole conversions of a large font of each type, the glyph decoder on its
// own, and the symbol reader on the glyphs of a font like those of the
// whole-run comparison. The conversion's font: 4096 glyphs, each a star of
// 64 points on a 256 x 200 grid, so the glyph data is about a megabyte of
// coded bits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "conversion/conversion.hpp"
#include "glyph/decoder.hpp"
#include "glyph/symbol_reader.hpp"
#include "glyph/turn_fused.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_drawing.hpp"
#include "wandering_font.hpp"

namespace {

using quilmar::FontType;
using quilmar::toolkit::Bytes;

// The stars of star() must fit this grid. The largest radius is 90 + 6 = 96, so x stays within 32
// to 224, and y, flattened by 0.9 to at most 86, within 14 to 186. A smaller grid or a larger
// radius needs these sums done again.
constexpr int GRID_WIDTH = 256;
constexpr int GRID_HEIGHT = 200;
constexpr int GLYPHS = 4096;

// Even points lie on the outer radius and odd ones on the inner. For k = 0, point 0 is (218, 100)
// and point 1 is (167, 103), since the casts cut towards zero. The slight turn by k and the radius
// that cycles through seven sizes keep the glyphs from all being alike.
quilmar::toolkit::Outline star(int k) {
    quilmar::toolkit::Contour contour;
    for (int i = 0; i < 64; ++i) {
        const double angle = 2 * M_PI * i / 64 + k * 0.01;
        const double radius = (i % 2 ? 40 : 90) + k % 7;
        contour.points.push_back({128 + static_cast<int>(radius * std::cos(angle)),
                                  100 + static_cast<int>(radius * 0.9 * std::sin(angle))});
    }
    // The first point is repeated to close the contour, so the list holds 65 entries.
    contour.points.push_back(contour.points.front());
    return {contour};
}

// One stream is appended for each index from 0 to GLYPHS - 1, the same bounds that the header is
// given. BM_DecodeGlyph counts on this number when it works out where the tree starts.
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
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before its path is returned to be read.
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
    // A second descriptor keeps the real stdout so that it can be put back after the loop. The
    // flush before it sends out report text still buffered, which would otherwise end up in
    // /dev/null.
    const int console = dup(STDOUT_FILENO);
    const int null_device = open("/dev/null", O_WRONLY);
    dup2(null_device, STDOUT_FILENO);
    for (auto _ : state) {
        // Every iteration starts without an output file; on the first, removing a missing file
        // does no harm. The removal is part of the measured time.
        std::filesystem::remove(output);
        quilmar::run_conversion({input, output});
    }
    // Text the tool left in the stdio buffer must go out while stdout still points to /dev/null,
    // or it would appear in the report.
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    close(null_device);
    // The rate counts input bytes only, and the size has to be read before the input is removed
    // below.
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
    // The offset table holds one 4-byte entry more than there are glyphs, so the tree starts 4 *
    // 4097 = 16388 bytes after the table's start.
    const size_t tree_start = quilmar::OFFSET_TABLE_START + 4 * (GLYPHS + 1);
    // Entry 0 is set before the loop, whose bound is asked of the tree itself.
    tree.set_entry_bytes(0, &font[tree_start]);
    for (size_t i = 1; i <= tree.node_count(); ++i) {
        tree.set_entry_bytes(i, &font[tree_start + 4 * i]);
    }
    // The coded glyphs follow entry 0 and the nodes: with 255 nodes, 4 * 256 = 1024 bytes after
    // the tree's start.
    const size_t first = tree_start + 4 * (tree.node_count() + 1u);
    // This is the rest of the file, not the glyph's own length. The cap of 16384 keeps it within
    // 16 bits.
    const auto coded_len =
        static_cast<uint16_t>(font.size() - first > 16384 ? 16384 : font.size() - first);
    Bytes record(quilmar::GLYPH_BUFFER_SIZE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quilmar::decode_glyph(GRID_WIDTH, GRID_HEIGHT, tree, &font[first],
                                                       record.data(), coded_len, 16384, 0, type));
    }
}
BENCHMARK(BM_DecodeGlyph)->DenseRange(0, 2);

// The coded glyphs of a font like the comparison's (about 2 KB of coded
// data a glyph), made once per type.
struct CodedGlyphs {
    Bytes file;
    quilmar::toolkit::FontView font;
    quilmar::SymbolTable table;

    // Offsets count from the start of the file, not from the first coded glyph.
    const uint8_t* coded(size_t k) const { return file.data() + font.offsets[k]; }
    // The offset after the last glyph closes its range, so every k below count() has an end:
    // offsets 5000 and 7050 give 2050 bytes. The cast needs glyphs under 64 KB.
    uint16_t coded_len(size_t k) const {
        return static_cast<uint16_t>(font.offsets[k + 1] - font.offsets[k]);
    }
    size_t count() const { return font.offsets.size() - 1; }
};

// The font is built on the first call for a type and kept until the program ends, so the
// benchmarks that share it call this before their timed loops.
const CodedGlyphs& coded_glyphs(FontType type) {
    // Both arrays are indexed by the numeric value of the type and must keep its order.
    static const char* const names[] = {"lines", "bezier", "scrambled"};
    static const int points[] = {1250, 940, 820};
    static std::unique_ptr<CodedGlyphs> made[3];
    const auto t = static_cast<size_t>(type);
    if (!made[t]) {
        bench::FontShape shape{};
        bench::shape_of(names[t], shape);
        Bytes file =
            quilmar::toolkit::assemble_font(bench::wandering_font(shape, 512, points[t]), 0);
        quilmar::toolkit::FontView font(file);
        quilmar::SymbolTable table(font.tree);
        // The view and the table are made before the file and the view are moved from.
        made[t] =
            std::make_unique<CodedGlyphs>(CodedGlyphs{std::move(file), std::move(font), table});
    }
    return *made[t];
}

// `symbols` is the count of one pass over the font, not of all iterations. A glyph of 2048 coded
// bytes that gives 2731 symbols comes to about 6 bits per symbol.
void report_symbols(benchmark::State& state, const CodedGlyphs& glyphs, int64_t symbols) {
    int64_t coded_bits = 0;
    for (size_t k = 0; k < glyphs.count(); ++k) {
        coded_bits += 8 * glyphs.coded_len(k);
    }
    state.SetItemsProcessed(state.iterations() * symbols);
    state.counters["bits_per_symbol"] =
        static_cast<double>(coded_bits) / static_cast<double>(symbols);
}

// Every glyph's symbols, one glyph after the other.
void BM_SymbolsOneGlyphAtATime(benchmark::State& state) {
    const CodedGlyphs& glyphs = coded_glyphs(static_cast<FontType>(state.range(0)));
    std::vector<uint8_t> symbols(UINT16_MAX);
    int64_t total = 0;
    for (auto _ : state) {
        // Starting again at zero leaves the count of a single pass, as report_symbols expects.
        total = 0;
        for (size_t k = 0; k < glyphs.count(); ++k) {
            quilmar::SymbolReader reader(glyphs.table, glyphs.coded(k), glyphs.coded_len(k));
            total += reader.next_symbols(symbols.data(), UINT16_MAX);
            benchmark::DoNotOptimize(symbols.data());
        }
    }
    report_symbols(state, glyphs, total);
}
BENCHMARK(BM_SymbolsOneGlyphAtATime)->DenseRange(0, 2);

// The same glyphs two at a time, glyph k beside glyph k + 1.
void BM_SymbolsTwoGlyphsAtATime(benchmark::State& state) {
    const CodedGlyphs& glyphs = coded_glyphs(static_cast<FontType>(state.range(0)));
    std::vector<uint8_t> first(UINT16_MAX);
    std::vector<uint8_t> second(UINT16_MAX);
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        // The 512 glyphs make 256 pairs. With an odd count the last glyph would be left out here,
        // though report_symbols would still count its bits.
        for (size_t k = 0; k + 1 < glyphs.count(); k += 2) {
            quilmar::SymbolReader a(glyphs.table, glyphs.coded(k), glyphs.coded_len(k));
            quilmar::SymbolReader b(glyphs.table, glyphs.coded(k + 1), glyphs.coded_len(k + 1));
            const quilmar::SymbolCounts counts = quilmar::next_symbols_of_two(
                a, first.data(), UINT16_MAX, b, second.data(), UINT16_MAX);
            total += counts.first + counts.second;
            benchmark::DoNotOptimize(first.data());
            benchmark::DoNotOptimize(second.data());
        }
    }
    report_symbols(state, glyphs, total);
}
BENCHMARK(BM_SymbolsTwoGlyphsAtATime)->DenseRange(0, 2);

// The same glyphs' symbols, decoded once, turned into streams one glyph
// after the other, with the sums the scanning pass takes.
void BM_TurnSymbols(benchmark::State& state) {
    const auto type = static_cast<FontType>(state.range(0));
    const CodedGlyphs& glyphs = coded_glyphs(type);
    // All decoding happens before the timed loop, so only the turning is measured.
    std::vector<std::vector<uint8_t>> symbols(glyphs.count());
    int64_t total = 0;
    for (size_t k = 0; k < glyphs.count(); ++k) {
        symbols[k].resize(UINT16_MAX);
        quilmar::SymbolReader reader(glyphs.table, glyphs.coded(k), glyphs.coded_len(k));
        // The buffer is first given full room, then cut to the symbols actually read, because its
        // size is passed on as the count.
        symbols[k].resize(static_cast<size_t>(reader.next_symbols(symbols[k].data(), UINT16_MAX)));
        total += static_cast<int64_t>(symbols[k].size());
    }
    const quilmar::GlyphFormat format = glyphs.font.format();
    const quilmar::TurnSteps steps(format);
    std::vector<uint8_t> stream(UINT16_MAX);
    for (auto _ : state) {
        for (size_t k = 0; k < glyphs.count(); ++k) {
            const quilmar::TurnedStream turned = quilmar::turn_symbols(
                format, steps, symbols[k].data(), static_cast<int32_t>(symbols[k].size()),
                quilmar::GLYPH_BUFFER_SIZE, static_cast<int32_t>(k), true, stream.data());
            // A length of zero means the glyph failed to turn. The benchmark then ends with an
            // error instead of reporting a speed for work not done.
            if (turned.stream_len == 0) {
                state.SkipWithError("a glyph of the font did not turn");
                return;
            }
            benchmark::DoNotOptimize(stream.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_TurnSymbols)->DenseRange(0, 2);

} // namespace

// This defines main, so only one source file linked into a program may hold it; it runs the
// benchmarks registered in all of them.
BENCHMARK_MAIN();
