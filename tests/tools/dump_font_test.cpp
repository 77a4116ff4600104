// quilmar-dump on the samples, on what quilmar makes of them, and on
// fonts it has to refuse.
#include <gtest/gtest.h>

#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"

namespace quilmar::test {
namespace {

std::string sample(const std::string& name) {
    return std::string(QUILMAR_SOURCE_DIR) + "/samples/" + name + ".qfont";
}

// The program has to be set here, because a ToolRun left without one runs the converter, as the
// turn in the first test does.
ToolResult dump(std::vector<std::string> args) {
    ToolRun run;
    run.program = DUMP_EXE;
    run.args = std::move(args);
    return run_tool(run);
}

// The digit 1 is drawn as (12, 2) (12, 33) (8, 29) and (8, 2) (16, 2) on a
// grid 24 wide and 36 high. Its box runs from x 8 to 16 and y 2 to 33, so
// the turn maps (x, y) to (y, 24 - x).
TEST(DumpFont, ShowsTheDigitOneBeforeAndAfterTheTurn) {
    const struct {
        const char* name;
        std::string drawn;
        std::string turned;
    } cases[] = {
        {"digits-linear", "  contour (12, 2) (12, 33) (8, 29)\n  contour (8, 2) (16, 2)\n",
         "  contour (2, 12) (33, 12) (29, 16)\n  contour (2, 16) (2, 8)\n"},
        {"digits-bezier",
         "  move (12, 2)\n  line (12, 33)\n  line (8, 29)\n  move (8, 2)\n  line (16, 2)\n",
         "  move (2, 12)\n  line (33, 12)\n  line (29, 16)\n  move (2, 16)\n  line (2, 8)\n"},
        {"digits-scrambled",
         "  move (12, 2)\n  poly (12, 33) (8, 29)\n  move (8, 2)\n  line (16, 2)\n",
         "  move (2, 12)\n  poly (33, 12) (29, 16)\n  move (2, 16)\n  line (2, 8)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 49 is the code of '1' in decimal; the dump of the turned font asks for the same code as
        // 0x31, so both notations are tried.
        const ToolResult drawn = dump({sample(c.name), "49"});
        EXPECT_EQ(drawn.exit_status, 0);
        EXPECT_NE(drawn.out.find("Grid:        24 wide, 36 high\n"), std::string::npos)
            << drawn.out;
        EXPECT_NE(drawn.out.find("(agree)"), std::string::npos) << drawn.out;
        EXPECT_NE(drawn.out.find("\n49 '1': "), std::string::npos) << drawn.out;
        EXPECT_NE(drawn.out.find(c.drawn), std::string::npos) << drawn.out;
        // Asking for one code must leave the other glyphs out.
        EXPECT_EQ(drawn.out.find("\n48 '0': "), std::string::npos);

        TempDir dir;
        ToolRun turn;
        turn.args = {sample(c.name), dir.file("turned.qfont")};
        // An assertion, since without the turned file the dump below would have nothing to read.
        ASSERT_EQ(run_tool(turn).exit_status, 0);
        const ToolResult turned = dump({dir.file("turned.qfont"), "0x31"});
        EXPECT_EQ(turned.exit_status, 0);
        // The turn swaps the sides of the grid. With the width 24, (12, 33) goes to (33, 24 - 12)
        // = (33, 12) and (8, 29) to (29, 24 - 8) = (29, 16).
        EXPECT_NE(turned.out.find("Grid:        36 wide, 24 high\n"), std::string::npos);
        EXPECT_NE(turned.out.find(c.turned), std::string::npos) << turned.out;
    }
}

TEST(DumpFont, RefusesWhatIsNoSoundFont) {
    TempDir dir;
    write_file(dir.file("short.qfont"), {0xFF, 0xFF, 0xFF, 0xFE, 1});
    const ToolResult outside =
        dump({std::string(QUILMAR_SOURCE_DIR) + "/tests/fixtures/linear-point-outside-grid.qfont"});
    // A glyph with points outside the grid is still printed, with a note below it, and only the
    // status tells that the font is unsound.
    EXPECT_EQ(outside.exit_status, 1);
    EXPECT_NE(outside.out.find("  contour (8, 0)\n  (points outside the grid)\n"),
              std::string::npos)
        << outside.out;
    EXPECT_EQ(dump({dir.file("short.qfont")}).exit_status, 1);
    EXPECT_EQ(dump({dir.file("missing.qfont")}).exit_status, 1);
    // Status 2 is for a command line that makes no sense, with no file named or a code that is no
    // number; 1 is for a file that fails.
    EXPECT_EQ(dump({}).exit_status, 2);
    EXPECT_EQ(dump({sample("digits-linear"), "one"}).exit_status, 2);
}

} // namespace
} // namespace quilmar::test
