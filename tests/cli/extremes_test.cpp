// Fonts at the limits of what the file format carries, each converted in
// full: the widest character range, the longest glyph, a new code for every
// byte value, the deepest input code and no glyph at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/assembly.hpp"
#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/turned_twin.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_drawing.hpp"

namespace quilmar::test {

using toolkit::Bytes;
using toolkit::FontView;
namespace {

using toolkit::Assembly;
using toolkit::Contour;
using toolkit::Point;

// Converts `font` in a fresh directory; the output's bytes are left in
// `output` when the run succeeds.
ToolResult convert(const Bytes& font, Bytes& output) {
    TempDir dir;
    write_file(dir.file("in.font"), font);
    ToolRun run;
    run.args = {"in.font", "out.font"};
    run.cwd = dir.path().string();
    const ToolResult result = run_tool(run);
    if (result.exit_status == 0) {
        output = read_file(dir.file("out.font"));
    }
    return result;
}

uint32_t checksum_of(const Assembly& assembly) {
    const FontHeader& h = assembly.header;
    uint32_t checksum = 0;
    EXPECT_TRUE(toolkit::record_checksum({h.font_type, h.grid_width, h.grid_height},
                                         assembly.streams, checksum));
    return checksum;
}

// Points strewn over a grid of 256 by a fixed generator, the same from
// `seed` on every run: their byte values are many and each is rare.
std::vector<Point> scattered_points(int count, uint32_t seed) {
    std::vector<Point> points;
    uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245 + 12345;
        points.push_back({static_cast<int>(state >> 24), static_cast<int>((state >> 16) & 0xFF)});
    }
    return points;
}

// Every character code from -32768 to 32767, each glyph one straight line;
// the console shows all codes, six columns wide where a code needs them.
// The scrambled Bezier type starts each glyph's scrambler from its
// glyph_index, so every index up to 65535 has to reach the decoder, the
// turn and the encoder whole.
TEST(Extremes, FullCharacterRangeOf65536Glyphs) {
    std::vector<Bytes> streams;
    for (int k = 0; k < 65536; ++k) {
        const Point a{k % 50, (k / 50) % 40};
        const Point b{(k * 7 + 3) % 50, (k * 3 + 1) % 40};
        streams.push_back(
            toolkit::stream_of(FontType::FONT_BEZIER_SCRAMBLED, 50, 40, {Contour{{a, b}}}));
    }
    const Assembly input =
        assembly_of(FontType::FONT_BEZIER_SCRAMBLED, -32768, 50, 40, std::move(streams));
    ASSERT_EQ(input.header.last_char, 32767);
    const Bytes font = toolkit::assemble_font(input, checksum_of(input));
    Bytes output;
    const ToolResult result = convert(font, output);
    ASSERT_EQ(result.exit_status, 0) << result.out.substr(result.out.size() - 200);
    EXPECT_TRUE(result.out == successful_run("in.font", "out.font", FontType::FONT_BEZIER_SCRAMBLED,
                                             -32768, 32767))
        << "the console differs";
    const FontView out(output);
    EXPECT_EQ(out.offsets.size(), 65537u);
    expect_turned_twin(FontView(font), out);
}

// One glyph of 8190 points in a 256 x 256 grid: 16384 stream bytes, coded
// with eight bits each, and a record of 16384 bytes. The points are chosen
// backwards from the turned stream, in which every byte value occurs 64
// times, so the new tree has all 256 values at depth 8 and the turned glyph
// is 16384 coded bytes as well.
TEST(Extremes, LongestGlyphUsingEveryByteValue) {
    constexpr int POINTS = 8190; // 2 + 2 * 8190 + 2 = 16384 stream bytes
    // The turned stream: point count FE 1F, the coordinates and the end mark
    // 00 00. The coordinate symbols make up what the count and end mark
    // leave of 64 of every value.
    std::vector<int> per_value(256, 64);
    per_value[0xFE] -= 1;
    per_value[0x1F] -= 1;
    per_value[0x00] -= 2;
    std::vector<uint8_t> ordered;
    for (int round = 0; round < 64; ++round) {
        for (int v = 0; v < 256; ++v) {
            if (per_value[static_cast<size_t>(v)] > round) {
                ordered.push_back(static_cast<uint8_t>(v));
            }
        }
    }
    ASSERT_EQ(ordered.size(), 2u * POINTS);
    // Spread the values over the stream (7919 is prime to 16380).
    Bytes symbols(ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i) {
        symbols[i] = ordered[(i * 7919) % ordered.size()];
    }
    // Turned points from the first absolute point and the deltas that follow.
    std::vector<Point> turned{{symbols[0], symbols[1]}};
    for (size_t i = 2; i < symbols.size(); i += 2) {
        turned.push_back(
            {(turned.back().x + symbols[i]) % 256, (turned.back().y + symbols[i + 1]) % 256});
    }
    // A glyph that reaches all four edges of the grid turns by
    // (x, y) -> (y, 255 - x), so the input point of (x', y') is (255 - y', x').
    std::vector<Point> points;
    Bytes record = {POINTS & 0xFF, POINTS >> 8};
    Bytes turned_record = record;
    for (const Point& q : turned) {
        points.push_back({255 - q.y, q.x});
        record.insert(record.end(), {static_cast<uint8_t>(255 - q.y), static_cast<uint8_t>(q.x)});
        turned_record.insert(turned_record.end(),
                             {static_cast<uint8_t>(q.x), static_cast<uint8_t>(q.y)});
    }
    record.insert(record.end(), {0, 0});
    turned_record.insert(turned_record.end(), {0, 0});
    const auto [min_x, max_x] = std::minmax_element(points.begin(), points.end(),
                                                    [](Point a, Point b) { return a.x < b.x; });
    const auto [min_y, max_y] = std::minmax_element(points.begin(), points.end(),
                                                    [](Point a, Point b) { return a.y < b.y; });
    ASSERT_EQ(min_x->x, 0);
    ASSERT_EQ(max_x->x, 255);
    ASSERT_EQ(min_y->y, 0);
    ASSERT_EQ(max_y->y, 255);

    const Bytes stream = toolkit::stream_of(FontType::FONT_LINEAR, 256, 256, {Contour{points}});
    ASSERT_EQ(stream.size(), GLYPH_BUFFER_SIZE);
    const Assembly input = assembly_of(FontType::FONT_LINEAR, 0, 256, 256, {stream});
    const Bytes font = toolkit::assemble_font_with_tree(input, toolkit::identity_code_tree());
    const FontView in(font);
    ASSERT_EQ(in.offsets[1] - in.offsets[0], GLYPH_BUFFER_SIZE);
    ASSERT_EQ(in.record(0), record);

    Bytes output;
    const ToolResult result = convert(font, output);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    const FontView out(output);
    EXPECT_EQ(out.tree.node_count(), 255);
    EXPECT_EQ(out.offsets[1] - out.offsets[0], GLYPH_BUFFER_SIZE);
    EXPECT_EQ(out.record(0), turned_record);
    expect_turned_twin(in, out);
}

// A written glyph can come out longer than any reader takes: 8190 scattered
// points beside two glyphs that repeat one point 8190 times. The zeros of
// the repeats take a one-bit code, so every other byte value costs nine
// bits or more, and the scattered glyph would need over 16384 coded bytes.
// The run ends at that glyph, first or after glyphs coded before it, before
// anything of it is written.
TEST(Extremes, WrittenGlyphOverTheLimitIsRefused) {
    const std::vector<Point> scattered = scattered_points(8190, 12345);
    const std::vector<Point> repeated(8190, Point{0, 0});
    const Bytes scattered_stream =
        toolkit::stream_of(FontType::FONT_LINEAR, 256, 256, {Contour{scattered}});
    const Bytes repeated_stream =
        toolkit::stream_of(FontType::FONT_LINEAR, 256, 256, {Contour{repeated}});
    for (const int scattered_glyph : {0, 2}) {
        SCOPED_TRACE("scattered glyph " + std::to_string(scattered_glyph));
        std::vector<Bytes> streams(3, repeated_stream);
        streams[static_cast<size_t>(scattered_glyph)] = scattered_stream;
        const Assembly input = assembly_of(FontType::FONT_LINEAR, 0, 256, 256, streams);
        Bytes output;
        const ToolResult result =
            convert(toolkit::assemble_font_with_tree(input, toolkit::identity_code_tree()), output);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(ends_with_report(result.out, "Data too long")) << result.out;
        EXPECT_NE(result.out.find("Processing character no: " + progress(0, scattered_glyph) +
                                  "\nData too long\n"),
                  std::string::npos)
            << result.out;
    }
}

// A glyph whose turned stream is too long to be sure of its coded size
// comes between short glyphs of the same item: 8190 repeats of one point,
// cheap in the input's code, beside a glyph of 300 scattered points whose
// rare byte values take long codes. The short ones before it are coded as
// a run, the long one is sized before it is coded, and all come out as
// their turned twins.
TEST(Extremes, GlyphOfUnsureSizeAmongShortOnes) {
    const std::vector<Point> scattered = scattered_points(300, 777);
    const std::vector<Point> repeated(8190, Point{0, 0});
    const std::vector<Point> small = {{1, 1}, {5, 1}, {5, 7}};
    const auto stream = [](const std::vector<Point>& points) {
        return toolkit::stream_of(FontType::FONT_LINEAR, 256, 256, {Contour{points}});
    };
    const Assembly input = assembly_of(
        FontType::FONT_LINEAR, 0, 256, 256,
        {stream(small), stream(small), stream(repeated), stream(small), stream(scattered)});
    const Bytes font = toolkit::assemble_font(input, 0);
    const FontView in(font);
    ASSERT_LT(in.offsets[4] - in.offsets[0], 4096u) << "the first four glyphs share an item";
    Bytes output;
    const ToolResult result = convert(font, output);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    expect_turned_twin(in, FontView(output));
}

// A chain of 255 nodes: node i has a leaf on the left and node i + 1 on the
// right, node 255 a leaf on each side. The leaf of node i has an i-bit code
// (i - 1 ones and a zero); node 255's right leaf is 255 ones. The glyph's
// bytes 0 to 7 sit on the eight deepest leaves.
TEST(Extremes, InputCodesOf255Bits) {
    std::vector<uint8_t> by_depth; // the leaves from the shortest code on
    for (int v = 8; v < 256; ++v) {
        by_depth.push_back(static_cast<uint8_t>(v));
    }
    for (int v = 7; v >= 0; --v) {
        by_depth.push_back(static_cast<uint8_t>(v));
    }
    CodeTreeTable chain;
    for (size_t i = 1; i < 255; ++i) {
        chain.entries[i].left_symbol = by_depth[i - 1];
        chain.entries[i].right_child = static_cast<uint8_t>(i + 1);
    }
    chain.entries[255].left_symbol = by_depth[254];
    chain.entries[255].right_symbol = by_depth[255];

    // Grid 8 x 8: the contour (0, 0), (7, 0), (7, 7), (0, 7), (3, 4) is the
    // stream 5 0 | 0 0 | 7 0 | 0 7 | 1 0 | 3 5 | 0 0, all bytes below 8,
    // and the record 5 0 0 0 7 0 7 7 0 7 3 4 0 0. The box fills the grid, so
    // each point turns to (y, 7 - x).
    const Bytes stream = {5, 0, 0, 0, 7, 0, 0, 7, 1, 0, 3, 5, 0, 0};
    ASSERT_EQ(toolkit::stream_of(FontType::FONT_LINEAR, 8, 8,
                                 {Contour{{{0, 0}, {7, 0}, {7, 7}, {0, 7}, {3, 4}}}}),
              stream);
    Assembly input = assembly_of(FontType::FONT_LINEAR, 65, 8, 8, {stream, {1, 0, 0, 0, 0, 0}});
    chain.set_header(255, checksum_of(input));
    const Bytes font = toolkit::assemble_font_with_tree(input, chain);
    const FontView in(font);
    // Byte values 0 and 1 take 255 bits, 2 to 7 take 254 down to 249 bits:
    // glyph 0 is 8 x 255 + 2 x 251 + 2 x 249 + 255 + 253 = 3548 bits, 444
    // bytes, and glyph 1 is 6 x 255 = 1530 bits, 192 bytes.
    ASSERT_EQ(in.offsets[1] - in.offsets[0], 444u);
    ASSERT_EQ(in.offsets[2] - in.offsets[1], 192u);
    ASSERT_EQ(in.record(0), (Bytes{5, 0, 0, 0, 7, 0, 7, 7, 0, 7, 3, 4, 0, 0}));

    Bytes output;
    const ToolResult result = convert(font, output);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, successful_run("in.font", "out.font", FontType::FONT_LINEAR, 65, 66));
    const FontView out(output);
    EXPECT_EQ(out.record(0), (Bytes{5, 0, 0, 7, 0, 0, 7, 0, 7, 7, 4, 4, 0, 0}));
    EXPECT_EQ(out.record(1), (Bytes{1, 0, 7, 0, 0, 0})); // a lone point turns to (7 - y, x)
    expect_turned_twin(in, out);
}

// No glyph: one offset entry, a tree of no node, and the file ends there.
// Worked out by hand for codes 32767 to 32766 and a grid 10 wide and 20
// high.
TEST(Extremes, FontWithoutGlyphs) {
    for (const FontType type :
         {FontType::FONT_LINEAR, FontType::FONT_BEZIER, FontType::FONT_BEZIER_SCRAMBLED}) {
        SCOPED_TRACE(static_cast<int>(type));
        const Assembly input = assembly_of(type, 32767, 10, 20, {});
        ASSERT_EQ(input.header.last_char, 32766);
        Bytes output;
        const ToolResult result = convert(toolkit::assemble_font(input, 0), output);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, successful_run("in.font", "out.font", type, 32767, 32766));
        const Signature& signature = signature_of(type);
        Bytes expected(signature.begin(), signature.end());
        expected.insert(expected.end(), {0xFF, 0x7F, 0xFE, 0x7F, 20, 0, 10, 0, // header
                                         20, 0, 0, 0,                          // end entry
                                         0, 0, 0, 0});                         // tree header
        EXPECT_EQ(output, expected);
    }
}

} // namespace
} // namespace quilmar::test
