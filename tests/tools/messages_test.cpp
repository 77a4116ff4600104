// Every message of quilmar-font that names a file shows the name escaped:
// one line on standard error, nothing sent to the terminal but text.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// A newline, a terminal escape and a byte that is no UTF-8.
const std::string NAME = "x\n\x1b[1m\xff.qfont";
const std::string SHOWN = "x\\n\\x1b[1m\\xff.qfont";

// Each case fails on purpose, at the input, at the output or at the output's ending, so that the
// name passes through a different message of the tool.
TEST(Messages, NameEveryFileEscaped) {
    TempDir dir;
    // Valid inputs, so that the cases using them get past reading and fail on the other name they
    // are given.
    write_file(dir.file("good.qfont"), read_file(sample_font("digits-linear")));
    write_file(dir.file("good.qtext"),
               read_file(std::string(QUILMAR_SOURCE_DIR) + "/samples/digits-linear.qtext"));
    // Five bytes that are no font. The file exists, so rotate without --force also meets it as an
    // output already there. NAME itself is never created, which makes opening it fail.
    write_file(dir.file(NAME + ".bad"), {'h', 'e', 'l', 'l', 'o'});
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const struct {
        std::vector<std::string> args;
        // Where the text ends in a newline it is the whole message, since the loop allows no
        // newline but the last. Where it ends in ": " the rest is left open.
        std::string said; // how the message begins
    } cases[] = {
        {{"info", NAME}, "cannot open " + SHOWN + "\n"},
        {{"show", NAME}, "cannot open " + SHOWN + "\n"},
        {{"check", NAME}, "cannot open " + SHOWN + "\n"},
        {{"decompile", NAME}, "cannot open " + SHOWN + "\n"},
        {{"compile", NAME, "-o", "out.qfont"}, "cannot open " + SHOWN + "\n"},
        {{"render", NAME, "-o", "out.png"}, "cannot open " + SHOWN + "\n"},
        {{"render", "good.qfont", "--beside", NAME, "-o", "out.png"},
         "cannot open " + SHOWN + "\n"},
        {{"import", NAME, "out.qfont", "--type", "lines"}, "cannot open " + SHOWN + " as a font: "},
        {{"rotate", NAME, "out.qfont"},
         SHOWN + " -> out.qfont: Cannot open input file (No such file or directory)\n"},
        {{"info", NAME + ".bad"}, SHOWN + ".bad is no font: "},
        {{"show", NAME + ".bad"}, SHOWN + ".bad is no font: "},
        {{"render", NAME + ".bad", "-o", "out.png"}, SHOWN + ".bad is no font: "},
        {{"decompile", NAME + ".bad"}, SHOWN + ".bad: "},
        {{"compile", NAME + ".bad", "-o", "out.qfont"}, SHOWN + ".bad:1:1: "},
        {{"rotate", "good.qfont", NAME + ".bad"}, SHOWN + ".bad exists; --force replaces it\n"},
        {{"compile", "good.qtext", "-o", "no/" + NAME},
         "no/" + SHOWN + ": Cannot open output file! (No such file or directory)\n"},
        {{"import", ttf, "no/" + NAME, "--type", "lines", "--chars", "65"},
         "no/" + SHOWN + ": Cannot open output file! (No such file or directory)\n"},
        {{"render", "good.qfont", "-o", NAME},
         "the sheet \"" + SHOWN + "\" must end in .png or .svg\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.said);
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = c.args;
        // The relative names resolve here, so messages show them without the temporary directory's
        // path, as the expected texts need.
        run.cwd = dir.path().string();
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1);
        // rfind from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(result.err.rfind("quilmar-font: " + c.said, 0), 0u) << result.err;
        // The first newline is also the last byte. An empty text would pass, as size() - 1 wraps
        // round to npos, but the check above has already failed it.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\xff"), std::string::npos) << result.err;
    }
}

// The lines of a result that name the file show it the same way.
TEST(Messages, ResultsNameTheFileEscaped) {
    TempDir dir;
    // Here NAME is a real font, so the commands succeed and print it in their results.
    write_file(dir.file(NAME), read_file(sample_font("digits-linear")));
    const struct {
        std::vector<std::string> args;
        std::string said; // a line of the result
    } cases[] = {
        {{"info", NAME}, "File:        " + SHOWN + "\n"},
        {{"show", NAME, "48"}, "File:        " + SHOWN + " ("},
        {{"check", NAME}, SHOWN + ": no problems in 10 glyphs\n"},
        {{"import", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", NAME + ".new", "--type",
          "lines", "--chars", "65"},
         SHOWN + ".new: 1 glyph, 65 to 65, grid 64 x 64, not empty, scale "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = c.args;
        run.cwd = dir.path().string();
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        // Searched for anywhere, as the line need not come first in the output.
        EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
        // Only these two bytes are looked for: a result's own lines end in newlines, so the
        // escaped newline is proved by the match above.
        EXPECT_EQ(result.out.find_first_of("\x1b\xff"), std::string::npos) << result.out;
    }
}

} // namespace
} // namespace quilmar::test
