// What the commands print about glyphs: a character beyond ASCII as itself
// (or by its code point where it does not print), and every count with its
// noun in the right number.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// A font of one empty glyph: its record is the 2 bytes of the end mark, one
// byte value, so the code tree has 1 node and the glyph 1 coded byte; the
// tree's two entries start at offset 20, the glyph at 28.
std::string one_glyph_font(const TempDir& dir, int code) {
    const std::string text = "type linear\ncharacters " + std::to_string(code) + " to " +
                             std::to_string(code) + "\ngrid 4 4\nglyph " + std::to_string(code) +
                             "\n";
    write_file(dir.file("one.txt"), std::vector<uint8_t>(text.begin(), text.end()));
    const ToolResult compiled =
        font_tool({"compile", dir.file("one.txt"), "-o", dir.file("one.qfont"), "--force"});
    EXPECT_EQ(compiled.exit_status, 0) << compiled.err;
    return dir.file("one.qfont");
}

TEST(CountsAndLabels, CommandsShowCharactersAsThemselves) {
    const struct {
        int code;
        std::string label;   // as show, check and import write it
        std::string comment; // in the text form
    } cases[] = {
        {233, "233 '\xC3\xA9'", "  # '\xC3\xA9'"},
        {0x20AC, "8364 '\xE2\x82\xAC'", "  # '\xE2\x82\xAC'"},
        {133, "133 U+0085", "  # U+0085"},
        {65, "65 'A'", "  # 'A'"},
        {32, "32", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TempDir dir;
        const std::string font = one_glyph_font(dir, c.code);
        const ToolResult shown = font_tool({"show", font});
        EXPECT_NE(shown.out.find("\n" + c.label + ": offset 28,"), std::string::npos) << shown.out;
        const ToolResult text = font_tool({"decompile", font});
        EXPECT_NE(text.out.find("\nglyph " + std::to_string(c.code) + c.comment + "\n"),
                  std::string::npos)
            << text.out;
        // The comment reads back.
        write_file(dir.file("back.txt"), std::vector<uint8_t>(text.out.begin(), text.out.end()));
        ASSERT_EQ(
            font_tool({"compile", dir.file("back.txt"), "-o", dir.file("back.qfont")}).exit_status,
            0);
        EXPECT_EQ(read_file(dir.file("back.qfont")), read_file(font));
    }
}

TEST(CountsAndLabels, OneOfAThingIsSingular) {
    TempDir dir;
    const std::string font = one_glyph_font(dir, 233);
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{"show", font},
         {"Characters:  233 to 233, 1 glyph\n", "Code tree:   1 node at offset 20\n",
          ": offset 28, 1 coded byte, record 2 bytes\n"}},
        {{"info", font}, {"Characters:  233 to 233, 1 glyph\n", "Code tree:   1 node\n"}},
        {{"check", font}, {"one.qfont: no problems in 1 glyph\n"}},
        {{"show", sample_font("digits-linear")}, {"Characters:  48 to 57, 10 glyphs\n"}},
        {{"check", sample_font("digits-linear")}, {"no problems in 10 glyphs\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ToolResult result = font_tool(c.args);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        for (const std::string& line : c.lines) {
            EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
        }
    }
}

} // namespace
} // namespace quilmar::test
