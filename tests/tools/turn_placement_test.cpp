// Where a turned glyph lands, as the README and rotate's help describe it:
// clockwise inside its own box, the box's distance from the left edge
// becoming its distance from the bottom and its distance from the bottom
// its distance from the right. The Ls of the README's picture, one in each
// corner of a grid 16 wide and 24 high, worked out by hand from that rule.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

TEST(TurnPlacement, LsInTheFourCornersLandAsTheReadmeSays) {
    TempDir dir;
    const std::string source = std::string(QUILMAR_SOURCE_DIR) + "/docs/turn-corners.qtext";
    const std::string font = dir.file("corners.qfont");
    const std::string turned = dir.file("turned.qfont");
    ASSERT_EQ(font_tool({"compile", source, "-o", font}).exit_status, 0);
    ASSERT_EQ(font_tool({"rotate", font, turned}).exit_status, 0);
    const ToolResult text = font_tool({"decompile", turned});
    ASSERT_EQ(text.exit_status, 0) << text.err;

    // The turned grid is 24 wide and 16 high. Each L's box is 5 wide and
    // 8 high; turned, it is 8 wide and 5 high, its stem now running right
    // from the corner and its foot hanging down. A box 1 from the left
    // lands 1 from the bottom; one 9 from the left lands 9 from the
    // bottom; a box 1 from the bottom lands 1 from the right (x up to 22),
    // one 14 from the bottom lands 14 from the right (x up to 9).
    EXPECT_NE(text.out.find("grid 24 16\n"), std::string::npos) << text.out;
    const char* const expected[] = {
        "glyph 65  # 'A'\n  contour (22, 6) (14, 6) (14, 1)\n",   // bottom left -> bottom right
        "glyph 66  # 'B'\n  contour (9, 6) (1, 6) (1, 1)\n",      // top left -> bottom left
        "glyph 67  # 'C'\n  contour (22, 14) (14, 14) (14, 9)\n", // bottom right -> top right
        "glyph 68  # 'D'\n  contour (9, 14) (1, 14) (1, 9)\n",    // top right -> top left
    };
    for (const char* glyph : expected) {
        EXPECT_NE(text.out.find(glyph), std::string::npos) << glyph << "\nin\n" << text.out;
    }
}

} // namespace
} // namespace quilmar::test
