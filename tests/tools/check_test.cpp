// quilmar-font check on a table of damaged fonts: each fault is found with
// its character code, and several faults in one font are all reported.
#include <gtest/gtest.h>

#include "format/little_endian.hpp"
#include "glyph/scrambler.hpp"
#include "support/assembly.hpp"
#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

// Glyphs from 'A' on a grid 8 wide and 6 high, coded with the tree that
// leaves every byte as it is, so a stream's bytes are its coded bytes. The
// offset table of N glyphs ends at 12 + 4 (N + 1), the tree 1024 bytes later.
Bytes font_of(FontType type, std::vector<Bytes> streams, uint32_t stored) {
    CodeTreeTable tree = toolkit::identity_code_tree();
    tree.set_header(255, stored);
    return toolkit::assemble_font_with_tree(assembly_of(type, 65, 8, 6, std::move(streams)), tree);
}

// 'A' is the contour (1, 2), 'B' the contour (0, 0) (1, 1), 'C' empty: the
// records sum to 4 + 4 + 0 = 8. The streams lie at 1052, 1058 and 1066; the
// file ends at 1068.
Bytes linear_abc(uint32_t stored = 8) {
    return font_of(FontType::FONT_LINEAR, {{1, 0, 1, 2, 0, 0}, {2, 0, 0, 0, 1, 1, 0, 0}, {0, 0}},
                   stored);
}

// The checksum of glyph 0's scrambled record: the sum of its held bytes.
uint32_t held_sum(const Bytes& plain) {
    ScrambleState state;
    scramble_start(state, 0);
    uint32_t sum = 0;
    for (uint8_t byte : plain) {
        sum += scramble_byte(state, byte);
    }
    return sum;
}

Bytes with_offset(Bytes font, size_t entry, uint32_t offset) {
    store_le32(&font[OFFSET_TABLE_START + 4 * entry], offset);
    return font;
}

Bytes cut(Bytes font, size_t size) {
    font.resize(size);
    return font;
}

// A record of 2 + 2 x 8191 + 2 bytes: one more than the decoder has room
// for. Its stream is nearly all zero bytes, which the built tree codes short.
Bytes record_too_long() {
    Bytes stream(2 + 2 * 8191 + 2, 0);
    stream[0] = 0xFF;
    stream[1] = 0x1F;
    return toolkit::assemble_font(assembly_of(FontType::FONT_LINEAR, 65, 8, 6, {stream}), 0);
}

TEST(Check, FindsEachFaultWithItsCharacterCode) {
    const struct {
        const char* fault;
        Bytes font;
        std::vector<std::string> problems;
    } cases[] = {
        {"clean", linear_abc(), {}},
        {"stream ends early",
         font_of(FontType::FONT_LINEAR, {{1, 0, 1, 2, 0, 0}, {2, 0, 0, 0, 1}, {0, 0}}, 0),
         {"glyph 66 'B': it does not decode: the coded data ends inside the glyph, after 5 "
          "symbols"}},
        {"no coded bytes",
         font_of(FontType::FONT_BEZIER, {{255}, {}}, 0),
         {"glyph 66 'B': it does not decode: it has no coded bytes"}},
        {"unknown command",
         font_of(FontType::FONT_BEZIER, {{0, 1, 2, 7, 255}}, 0),
         {"glyph 65 'A': it does not decode: unknown command 7 at symbol 4"}},
        {"record too long",
         record_too_long(),
         {"glyph 65 'A': it does not decode: its record passes 16384 bytes"}},
        {"point outside the grid",
         font_of(FontType::FONT_LINEAR, {{1, 0, 8, 0, 0, 0}}, 9),
         {"glyph 65 'A': 1 point outside the 8 x 6 grid, the first (8, 0)"}},
        // Two moves, the record 0, 2 0 6 0, 0, 9 0 1 0, 255.
        {"Bezier points outside the grid",
         font_of(FontType::FONT_BEZIER, {{0, 2, 6, 0, 9, 1, 255}}, 273),
         {"glyph 65 'A': 2 points outside the 8 x 6 grid, the first (2, 6)"}},
        {"scrambled step of the whole grid",
         font_of(FontType::FONT_BEZIER_SCRAMBLED, {{0, 8, 0, 255}}, held_sum({0, 8, 0, 255})),
         {"glyph 65 'A': 1 step not smaller than the 8 x 6 grid, the first (8, 0)"}},
        // Beside (0, 5), (3, 1) turns onto the origin; from there its turned
        // pair 0, 0 would close the polygon.
        {"scrambled polygon that cannot be turned",
         font_of(FontType::FONT_BEZIER_SCRAMBLED, {{2, 3, 1, 0, 0, 1, 5, 4, 255}},
                 held_sum({2, 3, 1, 0, 0, 1, 5, 4, 255})),
         {"glyph 65 'A': cannot be turned: the first point of its opening polygon, (3, 1), turns "
          "onto the origin, where its step would close the polygon"}},
        {"scrambled polygon that cannot be turned, outside the grid as well",
         font_of(FontType::FONT_BEZIER_SCRAMBLED, {{2, 3, 1, 0, 0, 1, 5, 4, 1, 8, 0, 255}},
                 held_sum({2, 3, 1, 0, 0, 1, 5, 4, 1, 8, 0, 255})),
         {"glyph 65 'A': 1 step not smaller than the 8 x 6 grid, the first (8, 0)"}},
        {"checksum",
         linear_abc(5),
         {"the checksum does not agree: stored 000005, glyph records 000008"}},
        {"offsets run backwards",
         with_offset(linear_abc(), 2, 1050),
         {"glyph 66 'B': its offsets are not back to back: the next entry, 1050, lies before "
          "its own, 1058"}},
        {"coded length over the limit",
         with_offset(linear_abc(), 3, 1066 + 16385),
         {"glyph 67 'C': its coded length, 16385 bytes, is over 16384"}},
        {"file ends inside a glyph",
         cut(linear_abc(), 1067),
         {"glyph 67 'C': the file ends early: its coded bytes run from offset 1066 to 1068, the "
          "file has 1067 bytes"}},
        {"glyph data inside the tree",
         with_offset(font_of(FontType::FONT_LINEAR, {{0, 0}}, 0), 0, 1020),
         {"the glyph data begins at offset 1020, inside the code tree, which ends at 1044",
          // From 1020 on lie the tree's entries 249 to 254, read as a
          // contour of 242 + 256 x 243 points.
          "glyph 65 'A': it does not decode: its record passes 16384 bytes"}},
        {"file ends inside the header",
         {0xFF, 0xFF, 0xFF, 0xFE, 65, 0},
         {"the file ends inside its header"}},
        {"no signature",
         {0xFF, 0xFF, 0xFF, 0xFD, 65, 0, 65, 0, 8, 0, 6, 0},
         {"it does not begin with the signature of a font type"}},
        {"invalid header",
         {0xFF, 0xFF, 0xFF, 0xFE, 65, 0, 65, 0, 1, 1, 6, 0},
         {"its header is invalid: characters 65 to 65, grid 257 x 6 (the range may not run "
          "backwards, grid sizes are 1 to 256)"}},
        {"file ends inside the offset table",
         cut(linear_abc(), 20),
         {"the file ends inside its offset table"}},
        {"file ends inside the code tree",
         cut(linear_abc(), 1000),
         {"the file ends inside its code tree"}},
        // 'A' holds an unknown command, 'B' a point outside the grid, 'C'
        // is sound and 'D' (1066 to 1070) is cut short by the file's end.
        {"several faults",
         cut(font_of(FontType::FONT_BEZIER,
                     {{0, 1, 2, 7, 255}, {0, 9, 1, 255}, {255}, {0, 1, 1, 255}}, 0),
             1068),
         {"glyph 65 'A': it does not decode: unknown command 7 at symbol 4",
          "glyph 66 'B': 1 point outside the 8 x 6 grid, the first (9, 1)",
          "glyph 68 'D': the file ends early: its coded bytes run from offset 1066 to 1070, the "
          "file has 1068 bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        write_file(dir.file("font.qfont"), c.font);
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = {"check", "font.qfont"};
        run.cwd = dir.path().string();
        const ToolResult result = run_tool(run);
        std::string expected;
        for (const std::string& problem : c.problems) {
            expected += problem + "\n";
        }
        const size_t n = c.problems.size();
        expected +=
            n == 0 ? "font.qfont: no problems in 3 glyphs\n"
                   : "font.qfont: " + std::to_string(n) + (n == 1 ? " problem\n" : " problems\n");
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_status, n == 0 ? 0 : 1);
    }
}

TEST(Check, PassesEverySampleAndWhatQuilmarMakesOfIt) {
    for (const char* name : SAMPLE_NAMES) {
        SCOPED_TRACE(name);
        TempDir dir;
        ToolRun turn;
        turn.args = {sample_font(name), dir.file("turned.qfont")};
        ASSERT_EQ(run_tool(turn).exit_status, 0);
        for (const std::string& font : {sample_font(name), dir.file("turned.qfont")}) {
            const ToolResult result = font_tool({"check", font});
            EXPECT_EQ(result.out, font + ": no problems in 10 glyphs\n");
            EXPECT_EQ(result.exit_status, 0);
        }
    }
}

} // namespace
} // namespace quilmar::test
