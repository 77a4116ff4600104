// Whole conversions of fonts built in the test, checked byte for byte where
// the result can be worked out by hand and by its properties elsewhere.
#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/kept_streams.hpp"
#include "support/assembly.hpp"
#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "support/turned_twin.hpp"
#include "toolkit/font_assembly.hpp"
#include "toolkit/font_view.hpp"

namespace quilmar::test {

using toolkit::Bytes;
using toolkit::FontView;
namespace {

using toolkit::Assembly;

ToolResult convert(const TempDir& dir, const std::string& in, const std::string& out) {
    ToolRun run;
    run.args = {in, out};
    run.cwd = dir.path().string();
    return run_tool(run);
}

// One linear glyph on a grid 8 wide and 6 high: the single point (0, 4)
// turns to (1, 0) in the grid 6 wide and 8 high. The turned stream
// 1 0 1 0 0 0 has four 0 bytes and two 1 bytes, so the new tree is one node
// with 0x01 on the left (code 0) and 0x00 on the right (code 1), and the
// glyph's bits 010111 are the byte 5C.
TEST(Conversion, OneGlyphFontByteForByte) {
    TempDir dir;
    const Assembly input = assembly_of(FontType::FONT_LINEAR, 65, 8, 6, {{1, 0, 0, 4, 0, 0}});
    write_file(dir.file("in.font"), toolkit::assemble_font(input, 5));
    const ToolResult result = convert(dir, "in.font", "out.font");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, successful_run("in.font", "out.font", FontType::FONT_LINEAR, 65, 65));
    const Bytes expected = {0xFF, 0xFF, 0xFF, 0xFE, 65, 0, 65, 0, 6, 0, 8, 0, // header
                            28,   0,    0,    0,    29, 0, 0,  0,             // offsets
                            1,    2,    0,    0,    1,  0, 0,  0,             // code tree
                            0x5C};
    EXPECT_EQ(read_file(dir.file("out.font")), expected);
}

TEST(Conversion, StoredChecksumDecidesTheWarning) {
    // The glyph's record 1 0 0 4 0 0 sums to 5; only the low 24 bits count.
    const struct {
        uint32_t stored;
        bool warning;
    } cases[] = {{5, false}, {6, true}, {0x7F000005, false}, {0x01000006, true}};
    for (const auto& c : cases) {
        TempDir dir;
        const Assembly input = assembly_of(FontType::FONT_LINEAR, 65, 8, 6, {{1, 0, 0, 4, 0, 0}});
        write_file(dir.file("in.font"), toolkit::assemble_font(input, c.stored));
        const ToolResult result = convert(dir, "in.font", "out.font");
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out,
                  successful_run("in.font", "out.font", FontType::FONT_LINEAR, 65, 65, c.warning));
    }
}

// Five records of 16384 bytes, nearly all 255: their sum passes 2^24, and
// the stored low 24 bits agree with it.
TEST(Conversion, ChecksumsPastTwentyFourBitsAgree) {
    Bytes stream = {0xFE, 0x1F, 255, 255}; // 8190 points, all at (255, 255)
    stream.resize(2 + 2 * 8190, 0);
    stream.insert(stream.end(), {0, 0});
    const std::vector<Bytes> streams(5, stream);
    uint32_t sum = 0;
    const Assembly input = assembly_of(FontType::FONT_LINEAR, 0, 256, 256, streams);
    ASSERT_TRUE(
        toolkit::record_checksum(GlyphFormat{FontType::FONT_LINEAR, 256, 256}, streams, sum));
    ASSERT_GT(sum, 1u << 24);
    TempDir dir;
    write_file(dir.file("in.font"), toolkit::assemble_font(input, sum));
    const ToolResult result = convert(dir, "in.font", "out.font");
    EXPECT_EQ(result.out, successful_run("in.font", "out.font", FontType::FONT_LINEAR, 0, 4));
    const FontView out(read_file(dir.file("out.font")));
    EXPECT_EQ(out.tree.checksum(), out.record_checksum() & CHECKSUM_MASK);
}

// 95 one-point glyphs whose turned streams use the byte values 0 to 60:
// 61 leaves, 60 nodes, so the first glyph begins at 12 + 384 + 244 = 640.
TEST(Conversion, FirstGlyphBeginsBehindTheNewTree) {
    std::vector<Bytes> streams;
    for (int k = 0; k < 95; ++k) {
        const int v = 2 + k % 59; // turned point (v, v) comes from (v, 99 - v)
        streams.push_back({1, 0, static_cast<uint8_t>(v), static_cast<uint8_t>(99 - v), 0, 0});
    }
    TempDir dir;
    const Assembly input = assembly_of(FontType::FONT_LINEAR, 32, 100, 100, streams);
    write_file(dir.file("in.font"), toolkit::assemble_font(input, 0));
    const ToolResult result = convert(dir, "in.font", "out.font");
    EXPECT_EQ(result.exit_status, 0);
    const FontView out(read_file(dir.file("out.font")));
    EXPECT_EQ(out.offsets.size(), 96u);
    EXPECT_EQ(out.tree.node_count(), 60);
    EXPECT_EQ(out.offsets[0], 640u);
    for (int k = 0; k < 95; ++k) {
        const auto v = static_cast<uint8_t>(2 + k % 59);
        EXPECT_EQ(out.record(k), (Bytes{1, 0, v, v, 0, 0}));
    }
}

TEST(Conversion, SamplesTurnIntoTheirTwinsAndBackAfterFourTurns) {
    for (const char* name : {"digits-linear", "digits-bezier", "digits-scrambled"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string sample = std::string(QUILMAR_SOURCE_DIR) + "/samples/" + name + ".qfont";
        std::string current = sample;
        for (int turn = 1; turn <= 4; ++turn) {
            const std::string next = dir.file("turn" + std::to_string(turn));
            const ToolResult result = convert(dir, current, next);
            EXPECT_EQ(result.exit_status, 0);
            EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;
            expect_turned_twin(FontView(read_file(current)), FontView(read_file(next)));
            current = next;
        }
        EXPECT_EQ(read_file(current), read_file(sample));
    }
}

// The tool reads trees it would never build itself (an eight-bit code for
// every byte value, nodes numbered upwards), skips the bytes between the
// tree and the first glyph, and follows glyph offsets across 65536.
TEST(Conversion, ReadsForeignTreesGapsAndLargeOffsets) {
    std::vector<Bytes> streams;
    for (int k = 0; k < 8; ++k) {
        Bytes stream = {OP_MOVE, static_cast<uint8_t>(k), 3};
        for (int i = 0; i < 2000; ++i) {
            stream.insert(stream.end(), {OP_LINE, 1, static_cast<uint8_t>(i % 2 ? 9 : 1)});
        }
        stream.push_back(OP_END);
        streams.push_back(stream);
    }
    Assembly input = assembly_of(FontType::FONT_BEZIER, 0, 10, 10, streams);
    input.first_offset = 60000;
    TempDir dir;
    const Bytes font = toolkit::assemble_font_with_tree(input, toolkit::identity_code_tree());
    ASSERT_GT(font.size(), 65536u + 6004);
    write_file(dir.file("in.font"), font);
    const ToolResult result = convert(dir, "in.font", "out.font");
    EXPECT_EQ(result.exit_status, 0) << result.out;
    expect_turned_twin(FontView(font), FontView(read_file(dir.file("out.font"))));
}

Bytes with_glyph_bytes(Bytes font, size_t glyph_length) {
    FontView view(font);
    const uint32_t start = view.offsets[0];
    font.resize(start + glyph_length, 0);
    const uint32_t end = start + static_cast<uint32_t>(glyph_length);
    font[OFFSET_TABLE_START + 4] = static_cast<uint8_t>(end);
    font[OFFSET_TABLE_START + 5] = static_cast<uint8_t>(end >> 8);
    font[OFFSET_TABLE_START + 6] = static_cast<uint8_t>(end >> 16);
    return font;
}

TEST(Conversion, GlyphLengthLimits) {
    const Assembly input = assembly_of(FontType::FONT_LINEAR, 65, 8, 6, {{1, 0, 0, 4, 0, 0}});
    const Bytes font = toolkit::assemble_font(input, 5);
    struct Case {
        size_t length;
        int status;
        const char* report;
    };
    const Case cases[] = {
        {16384, 0, nullptr},
        {16385, 1, "Data too long"},
        {0, 1, "Error in the input data!"},
        {65535, 1, "Error in the input data!"}, // a negative coded length
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.font"), with_glyph_bytes(font, c.length));
        const ToolResult result = convert(dir, "in.font", "out.font");
        EXPECT_EQ(result.exit_status, c.status) << c.length;
        if (c.report != nullptr) {
            EXPECT_TRUE(ends_with_report(result.out, c.report)) << c.length << result.out;
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.font"});
        }
    }
}

TEST(Conversion, BadGlyphsLeaveAnExistingOutputUntouched) {
    const Bytes good = {1, 0, 0, 4, 0, 0};
    struct Case {
        std::vector<Bytes> streams;
        FontType type;
        const char* report;
    };
    const Case cases[] = {
        {{good, good, {1, 0, 2}}, FontType::FONT_LINEAR, "Error in the input data!"},
        {{{OP_MOVE, 1, 1, OP_POLY, 0, 0, OP_END}},
         FontType::FONT_BEZIER,
         "Error in the input data!"},
        // Points outside the 8 x 6 grid, which no turned font could carry.
        {{{OP_MOVE, 0, 0, OP_LINE, 200, 0, OP_END}},
         FontType::FONT_BEZIER,
         "Error in the input data!"},
        {{{1, 0, 8, 0, 0, 0}}, FontType::FONT_LINEAR, "Error in the input data!"},
        // A delta of the whole grid width stays on the spot; turned, it
        // would become the pair that closes the polygon.
        {{{OP_MOVE, 1, 1, OP_POLY, 8, 0, 0, 1, 0, 0, OP_END}},
         FontType::FONT_BEZIER_SCRAMBLED,
         "Error in the input data!"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Eight-bit codes: no fill bits that could decode as further symbols.
        write_file(dir.file("in.font"),
                   toolkit::assemble_font_with_tree(assembly_of(c.type, 65, 8, 6, c.streams),
                                                    toolkit::identity_code_tree()));
        write_file(dir.file("out.font"), {'o', 'l', 'd'});
        ToolRun run;
        run.args = {"in.font", "out.font"};
        run.cwd = dir.path().string();
        run.stdin_text = "y";
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(ends_with_report(result.out, c.report)) << result.out;
        EXPECT_EQ(read_file(dir.file("out.font")), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    }
}

// Scrambled glyphs on the grid 8 wide and 6 high. Beside (0, 5), the point
// (3, 1) turns onto the origin; as the first point of a glyph its turned
// pair is 0, 0, which a polygon takes for its close. So a glyph that opens
// with such a polygon is refused at that glyph, as one that leaves its grid
// is: the scan's progress up to it, the report, no output.
TEST(Conversion, PolygonThatWouldCloseOnItsFirstTurnedPointIsRefusedAtItsGlyph) {
    const Bytes good = {OP_MOVE, 1, 1, OP_END};
    const struct {
        const char* name;
        std::vector<Bytes> streams;
        int refused; // the character code
    } cases[] = {
        {"first glyph, polygon of one point", {{OP_POLY, 3, 1, 0, 0, OP_LINE, 5, 4, OP_END}}, 65},
        {"second glyph, after marks",
         {good, {OP_MARK, OP_MARK, OP_POLY, 3, 1, 0, 0, OP_LINE, 5, 4, OP_END}, good},
         66},
        {"third glyph, polygon of three points",
         {good, good, {OP_POLY, 3, 1, 5, 4, 1, 3, 0, 0, OP_END}},
         67},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("in.font"),
                   toolkit::assemble_font_with_tree(
                       assembly_of(FontType::FONT_BEZIER_SCRAMBLED, 65, 8, 6, c.streams),
                       toolkit::identity_code_tree()));
        const ToolResult result = convert(dir, "in.font", "out.font");
        EXPECT_EQ(result.exit_status, 1);
        const std::string before_report =
            summary("in.font", "out.font", FontType::FONT_BEZIER_SCRAMBLED) +
            "Scanning character no: " + progress(65, c.refused);
        EXPECT_EQ(result.out.substr(0, before_report.size()), before_report);
        EXPECT_EQ(result.out.rfind("\nError in the input data!\n"), before_report.size())
            << result.out;
        EXPECT_TRUE(ends_with_report(result.out, "Error in the input data!")) << result.out;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.font"});
    }
}

// The same points elsewhere, where the turned pair 0, 0 is an ordinary
// step or the polygon's first point turns elsewhere: each font turns into
// its twin.
TEST(Conversion, PointsThatTurnOntoTheOriginOutsideAnOpeningPolygonTurn) {
    const std::vector<Bytes> streams = {
        {OP_MOVE, 0, 5, OP_POLY, 3, 2, 0, 0, OP_END}, // a polygon after a move
        {OP_POLY, 0, 1, 3, 4, 0, 0, OP_END},          // (0, 1) turns to (0, 3)
        {OP_LINE, 3, 1, OP_LINE, 5, 4, OP_END},       {OP_MOVE, 3, 1, OP_LINE, 5, 4, OP_END},
        {OP_CURVE, 3, 1, 5, 4, 0, 0, OP_END},
    };
    for (const Bytes& stream : streams) {
        TempDir dir;
        const Bytes font = toolkit::assemble_font_with_tree(
            assembly_of(FontType::FONT_BEZIER_SCRAMBLED, 65, 8, 6, {stream}),
            toolkit::identity_code_tree());
        write_file(dir.file("in.font"), font);
        const ToolResult result = convert(dir, "in.font", "out.font");
        EXPECT_EQ(result.exit_status, 0) << result.out;
        // The identity tree stores no checksum, hence the warning.
        EXPECT_EQ(result.out, successful_run("in.font", "out.font", FontType::FONT_BEZIER_SCRAMBLED,
                                             65, 65, true));
        expect_turned_twin(FontView(font), FontView(read_file(dir.file("out.font"))));
    }
}

TEST(Conversion, GlyphDataCutShort) {
    const Assembly input =
        assembly_of(FontType::FONT_LINEAR, 65, 8, 6, {{1, 0, 0, 4, 0, 0}, {1, 0, 0, 4, 0, 0}});
    Bytes font = toolkit::assemble_font(input, 10);
    font.pop_back();
    TempDir dir;
    write_file(dir.file("in.font"), font);
    const ToolResult result = convert(dir, "in.font", "out.font");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(ends_with_report(result.out, "Unexpected end of input file")) << result.out;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.font"});
}

// Fonts turned by several threads come out as their turned twins, console
// and all, on one processor, on two and on all of them: a font whose turned
// streams all fit what a run keeps between its passes, one with more (the
// glyphs coded from what the scanning pass kept and those decoded a second
// time, whatever the threads that share the budget), and many
// glyphs so short that their batches are read whole and not glyph pair by
// glyph pair, from the lowest character code on.
TEST(Conversion, LargeFontsTurnIntoTheirTwinsOnAnyNumberOfProcessors) {
    enum class Kept { ALL, PART, ANY };
    struct Case {
        const char* name;
        int glyphs;
        int lines;
        int16_t first_char;
        Kept kept;
    };
    const Case cases[] = {{"all kept", 8000, 450, 0, Kept::ALL},
                          {"more than is kept", 8000, 2000, 0, Kept::PART},
                          {"30000 short glyphs", 30000, 48, -32768, Kept::ANY}};
    for (const Case& c : cases) {
        const Bytes font = zigzag_font(c.glyphs, c.lines, c.first_char);
        ASSERT_GT(font.size(), 4u * 1024 * 1024) << "too little for a thread on most processors";
        if (c.kept != Kept::ANY) {
            ASSERT_EQ(font.size() > KEPT_BYTES + 1024 * 1024, c.kept == Kept::PART);
        }
        for (const int processors : {1, 2, 0}) {
            SCOPED_TRACE(std::string(c.name) + ", processors " + std::to_string(processors));
            TempDir dir;
            ToolRun run = conversion_in(dir, font);
            run.processors = processors;
            const ToolResult result = run_tool(run);
            ASSERT_EQ(result.exit_status, 0)
                << result.out.substr(result.out.size() - std::min<size_t>(result.out.size(), 200));
            // The font stores no checksum, hence the warning.
            EXPECT_TRUE(result.out == successful_run("in.font", "out.font", FontType::FONT_BEZIER,
                                                     c.first_char, c.first_char + c.glyphs - 1,
                                                     true))
                << "the console differs";
            expect_turned_twin(FontView(font), FontView(read_file(dir.file("out.font"))));
        }
    }
}

} // namespace
} // namespace quilmar::test
