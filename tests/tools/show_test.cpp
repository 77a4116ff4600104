// quilmar-font show on the samples, on what quilmar makes of them, and on
// fonts it has to refuse.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// The digit 1 is drawn as (12, 2) (12, 33) (8, 29) and (8, 2) (16, 2) on a
// grid 24 wide and 36 high. Its box runs from x 8 to 16 and y 2 to 33, so
// the turn maps (x, y) to (y, 24 - x).
TEST(Show, ShowsTheDigitOneBeforeAndAfterTheTurn) {
    // The three samples hold the same strokes, each in its own command form, so one sum serves
    // every row: by the map above, (8, 29) turns to (29, 24 - 8) = (29, 16) and (16, 2) to (2, 8).
    // The strings keep the indent and the line ends, so a match means whole lines in unbroken
    // order.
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
        const ToolResult drawn = font_tool({"show", sample_font(c.name), "49"});
        EXPECT_EQ(drawn.exit_status, 0);
        EXPECT_NE(drawn.out.find("Grid:        24 wide, 36 high\n"), std::string::npos)
            << drawn.out;
        EXPECT_NE(drawn.out.find("(agree)"), std::string::npos) << drawn.out;
        EXPECT_NE(drawn.out.find("\n49 '1': "), std::string::npos) << drawn.out;
        EXPECT_NE(drawn.out.find(c.drawn), std::string::npos) << drawn.out;
        // One code was asked for, so its neighbour must not be printed. The newline in front ties
        // the match to the start of a line.
        EXPECT_EQ(drawn.out.find("\n48 '0': "), std::string::npos);

        TempDir dir;
        ToolRun turn;
        turn.args = {sample_font(c.name), dir.file("turned.qfont")};
        // A failed turn stops the test here, since the show that follows would have no turned font
        // to read.
        ASSERT_EQ(run_tool(turn).exit_status, 0);
        // The character is now named in quotes instead of as 49, and the sides of the grid have
        // changed places.
        const ToolResult turned = font_tool({"show", dir.file("turned.qfont"), "'1'"});
        EXPECT_EQ(turned.exit_status, 0);
        EXPECT_NE(turned.out.find("Grid:        36 wide, 24 high\n"), std::string::npos);
        EXPECT_NE(turned.out.find(c.turned), std::string::npos) << turned.out;
    }
}

TEST(Show, ShowsTheCodesAskedForInTheirOrderInEveryForm) {
    // 0x39 is 57, so the order asked for is 57, 48, 50, neither rising nor falling: output sorted
    // by code would fail.
    const ToolResult shown = font_tool({"show", sample_font("digits-linear"), "0x39", "'0'", "50"});
    EXPECT_EQ(shown.exit_status, 0) << shown.err;
    const size_t nine = shown.out.find("\n57 '9': ");
    const size_t zero = shown.out.find("\n48 '0': ");
    const size_t two = shown.out.find("\n50 '2': ");
    // Checking this one position is enough: npos is the largest size_t, so a missing nine fails
    // the first comparison below and a missing zero the second.
    ASSERT_NE(two, std::string::npos) << shown.out;
    EXPECT_LT(nine, zero);
    EXPECT_LT(zero, two);
    EXPECT_EQ(shown.out.find("\n49 '1': "), std::string::npos);
}

TEST(Show, RefusesWhatIsNoSoundFont) {
    TempDir dir;
    write_file(dir.file("short.qfont"), {0xFF, 0xFF, 0xFF, 0xFE, 1});
    // A point off the grid does not stop the drawing: the contour still goes to standard output
    // with a note under it, and the status tells of the fault.
    const ToolResult outside =
        font_tool({"show", std::string(QUILMAR_SOURCE_DIR) +
                               "/tests/fixtures/linear-point-outside-grid.qfont"});
    EXPECT_EQ(outside.exit_status, 1);
    EXPECT_NE(outside.out.find("  contour (8, 0)\n  (points outside the grid)\n"),
              std::string::npos)
        << outside.out;
    const ToolResult short_file = font_tool({"show", dir.file("short.qfont")});
    EXPECT_EQ(short_file.exit_status, 1);
    EXPECT_EQ(short_file.err, "quilmar-font: " + dir.file("short.qfont") +
                                  " is no font: the file ends inside its header\n");
    EXPECT_EQ(font_tool({"show", dir.file("missing.qfont")}).exit_status, 1);
    // The sample runs from 48 to 57, so 65 lies outside it.
    const ToolResult absent = font_tool({"show", sample_font("digits-bezier"), "65"});
    EXPECT_EQ(absent.exit_status, 1);
    EXPECT_NE(absent.err.find("has no glyph 65 (its characters are 48 to 57)"), std::string::npos)
        << absent.err;
}

} // namespace
} // namespace quilmar::test
