// decompile and compile: the text form of worked examples, round trips on
// every type and on fonts whose code trees quilmar would not build, and
// errors in the text named by line and column with no font written.
#include <gtest/gtest.h>

#include "support/assembly.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/glyph_commands.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;
using toolkit::FontView;

// Makes a font from one stream per glyph under the identity tree. No last code is passed: it
// follows from the number of streams, so first code 65 with one stream gives the characters 65 to
// 65.
Bytes identity_coded(FontType type, int16_t first, int16_t width, int16_t height,
                     std::vector<Bytes> streams) {
    return toolkit::assemble_font_with_tree(assembly_of(type, first, width, height, streams),
                                            toolkit::identity_code_tree());
}

std::string decompiled(const TempDir& dir, const Bytes& font) {
    write_file(dir.file("in.qfont"), font);
    const ToolResult result = font_tool({"decompile", dir.file("in.qfont")});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return result.out;
}

// Returns the bytes of the font that compile makes of `text`. Tests call this more than once in
// one directory, so out.qfont may already be there, hence --force. The result is read into memory,
// so a later call does not disturb it.
Bytes compiled(const TempDir& dir, const std::string& text) {
    write_file(dir.file("in.qtext"), Bytes(text.begin(), text.end()));
    const ToolResult result =
        font_tool({"compile", dir.file("in.qtext"), "-o", dir.file("out.qfont"), "--force"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return read_file(dir.file("out.qfont"));
}

std::string header_text(const char* type, const char* range, const char* grid) {
    return std::string("# quilmar font in text form; quilmar-font compile makes it a font\ntype ") +
           type + "\ncharacters " + range + "\ngrid " + grid + "\n";
}

// The three glyphs of the font format's own examples on a grid 100 x 100,
// their streams worked out by hand.
// Compiling `text` fails with `error` (behind "TEXT:"), status 1, and
// leaves no font.
void expect_refused(const std::string& text, const std::string& error) {
    SCOPED_TRACE(text);
    TempDir dir;
    write_file(dir.file("font.qtext"), Bytes(text.begin(), text.end()));
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    // Relative names with the working directory set below make the message start with plain
    // "font.qtext:", whatever the temporary directory is called.
    run.args = {"compile", "font.qtext", "-o", "font.qfont"};
    run.cwd = dir.path().string();
    const ToolResult result = run_tool(run);
    // The whole of stderr is compared, so a second error after the first would fail as well.
    EXPECT_EQ(result.err, "quilmar-font: font.qtext:" + error + "\n");
    EXPECT_EQ(result.exit_status, 1);
    // The source must be the sole entry left: neither a font nor a partly written file may stay
    // behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"font.qtext"});
}

TEST(TextForm, WorkedExamplesOfEveryType) {
    const struct {
        FontType type;
        Bytes stream;
        std::string text;
    } cases[] = {
        {FontType::FONT_LINEAR,
         {3, 0, 90, 5, 20, 0, 0, 90, 0, 0},
         header_text("linear", "65 to 65", "100 100") +
             "\nglyph 65  # 'A'\n  contour (90, 5) (10, 5) (10, 95)\n"},
        {FontType::FONT_BEZIER,
         {0, 10, 20, 1, 85, 0, 3, 0, 30, 55, 40, 60, 60, 255},
         header_text("bezier", "65 to 65", "100 100") +
             "\nglyph 65  # 'A'\n  move (10, 20)\n  line (95, 20)\n"
             "  curve (95, 50) (50, 90) (10, 50)\n"},
        {FontType::FONT_BEZIER_SCRAMBLED,
         {0, 10, 20, 2, 20, 0, 0, 20, 0, 0, 1, 80, 80, 255},
         header_text("scrambled", "65 to 65", "100 100") +
             "\nglyph 65  # 'A'\n  move (10, 20)\n  poly (30, 20) (30, 40)\n  line (10, 20)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TempDir dir;
        const Bytes font = identity_coded(c.type, 65, 100, 100, {c.stream});
        EXPECT_EQ(decompiled(dir, font), c.text);
        // The compiled font holds the same record under its own tree.
        const FontView written(compiled(dir, c.text));
        // Records are compared rather than the fonts' bytes, since the two fonts are coded with
        // different trees.
        EXPECT_EQ(written.record(0), FontView(font).record(0));
        // A compiled font's tree carries the checksum of its records, cut down to the bits of
        // CHECKSUM_MASK. This ties the tree to the records it was written with.
        EXPECT_EQ(written.tree.checksum(), written.record_checksum() & CHECKSUM_MASK);
    }
}

// Points are written digit by digit: every width of number, zero and the
// ends of the coordinates' range.
TEST(TextForm, WritesPointsOfEveryWidth) {
    // command_text writes the points it is given without counting them: this curve has four,
    // although the text reader takes three. -32768 is the awkward end, as its positive counterpart
    // does not fit 16 bits.
    const toolkit::GlyphCommand command{toolkit::CommandKind::CURVE,
                                        {{0, 9}, {10, 255}, {1000, 32767}, {-1, -32768}}};
    EXPECT_EQ(toolkit::command_text(command), "curve (0, 9) (10, 255) (1000, 32767) (-1, -32768)");
    // Without points there must be no space behind the word.
    EXPECT_EQ(toolkit::command_text({toolkit::CommandKind::MARK, {}}), "mark");
}

// Fonts coded with a tree quilmar never builds (every byte its own eight
// bits), with the corners of each form: empty glyphs, marks, a poly without
// points, a line ahead of the first move, negative codes, the largest grid.
TEST(TextForm, RoundTripsFontsOfEveryTypeAndTree) {
    // The codes of the first row run from -2 to 0, so the range crosses from negative codes to
    // zero. Its grid is 256 wide, the most the text accepts.
    const struct {
        const char* name;
        Bytes font;
    } cases[] = {
        {"linear",
         identity_coded(FontType::FONT_LINEAR, -2, 256, 3,
                        {{0, 0}, {1, 0, 255, 2, 0, 0}, {3, 0, 0, 0, 255, 1, 2, 1, 0, 0}})},
        {"bezier", identity_coded(FontType::FONT_BEZIER, 34, 7, 9,
                                  {{255}, {1, 3, 4, 254, 0, 6, 8, 3, 1, 1, 2, 2, 6, 8, 254, 255}})},
        {"scrambled",
         identity_coded(
             FontType::FONT_BEZIER_SCRAMBLED, 38, 5, 5,
             {{2, 0, 0, 255}, {254, 0, 4, 4, 2, 1, 0, 0, 1, 0, 0, 3, 4, 4, 0, 0, 1, 1, 255}})},
        // A sound font that no turn can write: its polygon's first point
        // (3, 1) turns onto the origin.
        {"scrambled, opening with a polygon that cannot be turned",
         identity_coded(FontType::FONT_BEZIER_SCRAMBLED, 65, 8, 6,
                        {{254, 2, 3, 1, 0, 0, 1, 5, 4, 255}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The steps are font to text, text to font, then each once more. The text has to come back
        // unchanged, and compiling it twice has to give the same bytes, so the text form is stable
        // after one pass.
        const std::string text = decompiled(dir, c.font);
        const Bytes font = compiled(dir, text);
        EXPECT_EQ(decompiled(dir, font), text);
        EXPECT_EQ(compiled(dir, text), font);
        const FontView before(c.font);
        const FontView after(font);
        // The original font has the identity tree and the compiled one a tree of its own, so the
        // files may differ while their decoded records agree. The records are what the text has to
        // preserve.
        for (int32_t k = 0; k < before.header.glyph_count(); ++k) {
            EXPECT_EQ(after.record(k), before.record(k)) << "glyph " << k;
        }
    }
}

TEST(TextForm, RoundTripsTheSamplesToTheirBytes) {
    for (const char* name : SAMPLE_NAMES) {
        SCOPED_TRACE(name);
        TempDir dir;
        const Bytes sample = read_file(sample_font(name));
        const std::string text = decompiled(dir, sample);
        // Here the whole file comes back, not just its records: that holds because the samples
        // already carry the tree that compile builds for them. A change in how trees are built
        // would show up in this comparison.
        EXPECT_EQ(compiled(dir, text), sample);
    }
}

TEST(TextForm, AcceptsCommentsBlankLinesAndCodesInEveryForm) {
    TempDir dir;
    // The range mixes a hexadecimal code with a quoted one: 0x22 is 34 and '$' is 36, so three
    // glyphs must follow. They are named in quotes, in decimal and in hexadecimal. The text also
    // has a tab as indent, a move with no spaces around its point, and a glyph 35 without
    // commands, which is an empty glyph.
    const std::string text = "  # a font\n\ntype bezier # Bezier\n characters 0x22 to '$'\n"
                             "grid 5 5\nglyph '\"'\n\tmove(1,2)   # start\nglyph 35\nglyph 0x24\n"
                             "  mark\n";
    const std::string canonical = header_text("bezier", "34 to 36", "5 5") +
                                  "\nglyph 34  # '\"'\n  move (1, 2)\n\nglyph 35  # '#'\n"
                                  "\nglyph 36  # '$'\n  mark\n";
    EXPECT_EQ(decompiled(dir, compiled(dir, text)), canonical);
}

TEST(TextForm, ErrorsNameLineAndColumnAndWriteNoFont) {
    const std::string head = "type linear\ncharacters 65 to 66\ngrid 8 6\n";
    const std::string bezier = "type bezier\ncharacters 65 to 65\ngrid 8 6\nglyph 65\n";
    const std::string scrambled = "type scrambled\ncharacters 65 to 65\ngrid 8 6\nglyph 65\n";
    // Columns count from 1 and point at the first character that does not fit. In "  contour (1
    // 2)" the bracket is column 11, the 1 is 12 and the 2, found where a comma should be, is 14. A
    // line that ends too early is reported one past its last character: "  contour" has nine, so
    // column 10. A last code may be one below the first, hence "from 64" behind 65, but not below
    // -32768. A poly's current point is carried over from the command before, and is (0, 0) at the
    // start of a glyph.
    const struct {
        std::string text;
        std::string error; // behind "TEXT:"
    } cases[] = {
        {"", "1:1: expected \"type\" (the font type), found the end of the text"},
        {"grid 8 6\n", "1:1: expected \"type\" (the font type), found \"grid\""},
        {"type curly\n",
         "1:6: expected a font type: linear (or lines), bezier or scrambled, found \"curly\""},
        {"type linear\ncharacters 65 66\n", "2:15: expected \"to\", found \"66\""},
        {"type linear\ncharacters 65 to 63\n",
         "2:18: expected a last character code from 64 to 32767, found \"63\""},
        {"type linear\ncharacters -32768 to -32769\n",
         "2:22: expected a last character code from -32768 to 32767, found \"-32769\""},
        {"type linear\ncharacters 40000 to 1\n",
         "2:12: expected a first character code from -32768 to 32767, found \"40000\""},
        {"type linear\ncharacters 1 to 2\ngrid 257 6\n",
         "3:6: expected a grid width from 1 to 256, found \"257\""},
        {head + "grid 8 6\n",
         "4:1: expected \"glyph\" and the code of the first character, found \"grid\""},
        {head + "contour (1, 1)\n",
         "4:1: expected \"glyph\" and the code of the first character, found \"contour\""},
        {head + "glyph 66\n", "4:7: expected glyph 65 (every character in order), found glyph 66"},
        {head + "glyph 65\nglyph 66\nglyph 67\n",
         "6:7: expected the end of the text after glyph 66, the last character, found glyph 67"},
        {head + "glyph 65\n  contour (1, 1)\n",
         "6:1: expected glyph 66, found the end of the text"},
        {head + "glyph 65\n  move (1, 1)\n",
         "5:3: expected \"glyph\" or a command of the linear type (contour), found \"move\""},
        {head + "glyph 65\n  contour\n",
         "5:10: expected a point such as (3, 4): contour takes one or more, found the end of the "
         "line"},
        {head + "glyph 65\n  contour (8, 0)\n", "5:12: expected an x from 0 to 7, found \"8\""},
        {head + "glyph 65\n  contour (1 2)\n", "5:14: expected \",\", found \"2\""},
        {head + "glyph 65\n  contour (7, 6)\n", "5:15: expected a y from 0 to 5, found \"6\""},
        {head + "glyph 65\n  contour (1, 100000000)\n",
         "5:15: expected a y from 0 to 5, found \"100000000\""},
        {head + "glyph 65\n  contour (1, 2\n", "5:16: expected \")\", found the end of the line"},
        {head + "glyph 65\n  contour (1, 2) x\n",
         "5:18: expected the end of the line, found \"x\""},
        {head + "glyph 'A\n", "4:7: expected a character between single quotes, such as 'A'"},
        {bezier + "  poly (1, 1)\n",
         "5:3: expected \"glyph\" or a command of the bezier type (move, line, curve or mark), "
         "found \"poly\""},
        {bezier + "  curve (1, 1) (2, 2)\n",
         "5:22: expected a point such as (3, 4): curve takes 3 points, found the end of the line"},
        {bezier + "  line (1, 1) (2, 2)\n", "5:15: expected the end of the line, found \"(\""},
        {scrambled + "  poly (1, 1) (2, 2) (2, 2)\n",
         "5:22: expected a point other than the current one, (2, 2): a poly cannot stand still"},
        {scrambled + "  poly (1, 1)\n  poly (1, 1)\n",
         "6:8: expected a point other than the current one, (1, 1): a poly cannot stand still"},
        {scrambled + "  poly (0, 0)\n",
         "5:8: expected a point other than the current one, (0, 0): a poly cannot stand still"},
    };
    for (const auto& c : cases) {
        expect_refused(c.text, c.error);
    }
}

// The text is UTF-8, strictly: an overlong form, a surrogate half, a code
// above U+10FFFF, a byte that starts no character or a sequence cut short
// is refused where it starts, whether in a quoted character, a word or a
// comment; columns count the characters before it.
TEST(TextForm, RefusesWhatIsNoUtf8AtItsLineAndColumn) {
    // The second line has 12 characters up to and including the quote, so the faulty sequence
    // behind it starts at column 13 in every row built on this.
    const std::string quoted = "type linear\ncharacters '";
    // A sequence cut short is reported with the bytes that were there, so two or three may be
    // named; the others name their first byte alone. The last row shows that columns count
    // characters: 14 stand before three whole ones of two, three and four bytes, which puts the
    // stray byte at column 18, where counting bytes would give 24.
    const struct {
        std::string text;
        std::string error; // behind "TEXT:"
    } cases[] = {
        {quoted + "\xC1\x81' to 65\n", "2:13: expected a UTF-8 character, found the byte 0xC1"},
        {quoted + "\xC0\x80' to 0\n", "2:13: expected a UTF-8 character, found the byte 0xC0"},
        {quoted + "\xE0\x81\x81' to 65\n", "2:13: expected a UTF-8 character, found the byte 0xE0"},
        {quoted + "\xF0\x80\x81\x81' to 65\n",
         "2:13: expected a UTF-8 character, found the byte 0xF0"},
        {quoted + "\xED\xA0\x80' to 65\n", "2:13: expected a UTF-8 character, found the byte 0xED"},
        {quoted + "\xED\xBF\xBF' to 65\n", "2:13: expected a UTF-8 character, found the byte 0xED"},
        {quoted + "\xF4\x90\x80\x80' to 65\n",
         "2:13: expected a UTF-8 character, found the byte 0xF4"},
        {quoted + "\xF5\x80\x80\x80' to 65\n",
         "2:13: expected a UTF-8 character, found the byte 0xF5"},
        {quoted + "\xF8\x88\x80\x80\x80' to 65\n",
         "2:13: expected a UTF-8 character, found the byte 0xF8"},
        {quoted + "\xFF' to 65\n", "2:13: expected a UTF-8 character, found the byte 0xFF"},
        {quoted + "\x80' to 65\n", "2:13: expected a UTF-8 character, found the byte 0x80"},
        {quoted + "\xE2\x82' to 65\n",
         "2:13: expected a UTF-8 character, found the bytes 0xE2 0x82"},
        {quoted + "\xF0\x9D\x84' to 65\n",
         "2:13: expected a UTF-8 character, found the bytes 0xF0 0x9D 0x84"},
        {"type li\x80near\n", "1:8: expected a UTF-8 character, found the byte 0x80"},
        {"type linear # caf\xC3", "1:18: expected a UTF-8 character, found the byte 0xC3"},
        {"type linear # \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3(\n",
         "1:18: expected a UTF-8 character, found the byte 0xC3"},
    };
    for (const auto& c : cases) {
        expect_refused(c.text, c.error);
    }
}

// The shortest and longest character of each length is read: quoted as a
// code where a font's codes reach, in a comment beyond.
TEST(TextForm, ReadsUtf8CharactersOfEveryLength) {
    // Each range ends one below its start, such as 127 to 126, and so holds no characters. The
    // text can then stop after the grid line, and a code is tested without writing a glyph for it.
    const struct {
        const char* character;
        const char* code;
        const char* before;
    } cases[] = {
        {"\x7F", "127", "126"},           {"\xC2\x80", "128", "127"},
        {"\xDF\xBF", "2047", "2046"},     {"\xE0\xA0\x80", "2048", "2047"},
        {"\xE2\x82\xAC", "8364", "8363"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TempDir dir;
        const std::string text = std::string("type linear # \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF "
                                             "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF\ncharacters '") +
                                 c.character + "' to " + c.before + "\ngrid 8 6\n";
        // The header gives the code as a number, so this checks the value that was read from the
        // bytes and not merely that they were accepted.
        EXPECT_EQ(decompiled(dir, compiled(dir, text)),
                  header_text("linear", (std::string(c.code) + " to " + c.before).c_str(), "8 6"));
    }
}

TEST(TextForm, AnErrorLeavesAnExistingFontUntouched) {
    TempDir dir;
    const Bytes old = read_file(sample_font("digits-linear"));
    write_file(dir.file("font.qfont"), old);
    // The grid is 4 wide, so x may be 0 to 3 and the 4 is refused.
    const std::string text =
        "type linear\ncharacters 1 to 1\ngrid 4 4\nglyph 1\n  contour (4, 0)\n";
    write_file(dir.file("font.qtext"), Bytes(text.begin(), text.end()));
    const ToolResult result =
        font_tool({"compile", dir.file("font.qtext"), "-o", dir.file("font.qfont")});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_file(dir.file("font.qfont")), old);
    // The listing also rules out a temporary file left beside the font.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"font.qfont", "font.qtext"}));
}

TEST(TextForm, GlyphsPastTheReadersLimitsAreRefusedAtTheirLine) {
    // One contour of 8192 points: its record, 2 + 4 x 8192 / 2 + 2 = 16388
    // bytes, passes 16384.
    std::string text = "type linear\ncharacters 1 to 1\ngrid 4 4\n\nglyph 1\n  contour";
    // By the same sum 8190 points would come to 16384 bytes and still fit. The point can be
    // repeated because a contour, unlike a poly, may stand still.
    for (int i = 0; i < 8192; ++i) {
        text += " (1, 2)";
    }
    TempDir dir;
    write_file(dir.file("big.qtext"), Bytes(text.begin(), text.end()));
    const ToolResult result =
        font_tool({"compile", dir.file("big.qtext"), "-o", dir.file("big.qfont")});
    EXPECT_EQ(result.err, "quilmar-font: " + dir.file("big.qtext") +
                              ":5:1: expected a glyph whose decoded record fits 16384 bytes, "
                              "found glyph 1 with 16388\n");
    EXPECT_EQ(result.exit_status, 1);
}

TEST(TextForm, DecompileRefusesAGlyphWithoutText) {
    TempDir dir;
    const ToolResult result = font_tool(
        {"decompile",
         std::string(QUILMAR_SOURCE_DIR) + "/tests/fixtures/linear-point-outside-grid.qfont", "-o",
         dir.file("out.qtext")});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("glyph 65 'A' leaves its grid"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    // The refusal has to come before the output is created, or must clean it up: not even an empty
    // out.qtext may remain.
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
} // namespace quilmar::test
