// quilmar-font render --text and --points: a text set cell after cell in
// the font's own glyphs, across or stacked, and the glyph's points drawn
// as an inspector shows them, in PNG and SVG alike.
#include <gtest/gtest.h>

#include "imaging/png_file.hpp"
#include "support/picture_compare.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/paths_font.hpp"
#include "toolkit/point_markers.hpp"
#include "toolkit/text_layout.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::FontView;
using toolkit::SheetGeometry;
using toolkit::TextDirection;
using toolkit::TextGeometry;

// The picture that `render` writes to args[3], which must succeed quietly.
GreyImage rendered(const std::vector<std::string>& args) {
    const ToolResult result = font_tool(args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return imaging::read_png(args[3]);
}

// What a real SVG renderer makes of the SVG that `render` writes with the
// same options.
GreyImage rendered_through_svg(const TempDir& dir, std::vector<std::string> args) {
    args[3] = dir.file("picture.svg");
    std::filesystem::remove(args[3]);
    const ToolResult result = font_tool(args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string png = dir.file("from-svg.png");
    std::filesystem::remove(png);
    const ToolResult converted = run_program("/usr/bin/rsvg-convert", {args[3], "-o", png});
    EXPECT_EQ(converted.exit_status, 0) << converted.err;
    return imaging::read_png(png);
}

// Each character of the text is drawn in its cell exactly as the sheet
// draws its glyph, across and stacked: lines break after --columns cells,
// stacked cells run downwards and stacked lines leftwards.
TEST(RenderText, SetsEachCharacterAsTheSheetDrawsIt) {
    TempDir dir;
    const std::string digits = sample_font("digits-bezier");
    const FontView font(read_file(digits));
    const GreyImage sheet = rendered({"render", digits, "-o", dir.file("sheet.png")});
    const SheetGeometry sheet_geometry(font.header, nullptr, font.header.glyph_count(), 128);
    const toolkit::TextLines lines = {{'0', '9', '1'}, {'8'}};
    const GreyImage across = rendered(
        {"render", digits, "-o", dir.file("across.png"), "--text", "0918", "--columns", "3"});
    const GreyImage stacked = rendered({"render", digits, "-o", dir.file("stacked.png"), "--text",
                                        "0918", "--columns", "3", "--vertical"});
    const TextGeometry across_geometry(font.header, lines, 128, TextDirection::ACROSS);
    const TextGeometry stacked_geometry(font.header, lines, 128, TextDirection::STACKED);
    ASSERT_EQ(across_geometry.unit(), sheet_geometry.unit());

    const int cell_width = font.header.grid_width * across_geometry.unit();
    const int cell_height = font.header.grid_height * across_geometry.unit();
    const int margins = 12;
    EXPECT_EQ(across.width, margins + 3 * cell_width);
    EXPECT_EQ(across.height, margins + 2 * cell_height);
    EXPECT_EQ(stacked.width, margins + 2 * cell_width);
    EXPECT_EQ(stacked.height, margins + 3 * cell_height);
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t p = 0; p < lines[l].size(); ++p) {
            SCOPED_TRACE(testing::Message() << "line " << l << " position " << p);
            const toolkit::PixelBox in_across = across_geometry.cell_box(l, p);
            const toolkit::PixelBox in_stack = stacked_geometry.cell_box(l, p);
            EXPECT_EQ(in_across.left, 6 + int(p) * cell_width);
            EXPECT_EQ(in_across.top, 6 + int(l) * cell_height);
            EXPECT_EQ(in_stack.left, 6 + (1 - int(l)) * cell_width);
            EXPECT_EQ(in_stack.top, 6 + int(p) * cell_height);
            const GreyImage own =
                cut(sheet, sheet_geometry.grid_box(lines[l][p] - font.header.first_char, false));
            EXPECT_GT(cropped_to_ink(own).width, 0);
            EXPECT_EQ(cut(across, in_across).pixels, own.pixels);
            EXPECT_EQ(cut(stacked, in_stack).pixels, own.pixels);
        }
    }
    // Nothing but the glyphs: the text's ink is the cells' ink.
    size_t inked = 0;
    for (uint8_t grey : across.pixels) {
        inked += grey < 255;
    }
    size_t inked_in_cells = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t p = 0; p < lines[l].size(); ++p) {
            for (uint8_t grey : cut(across, across_geometry.cell_box(l, p)).pixels) {
                inked_in_cells += grey < 255;
            }
        }
    }
    EXPECT_EQ(inked, inked_in_cells);
}

// A text set in quilmar's turned font and stacked reads as the same text
// set across in the input font and turned a quarter turn clockwise. The
// turn keeps each glyph's box where it was, so cells are compared cropped
// to their ink.
TEST(RenderText, StackedTextOfTheTurnedFontIsTheTextTurned) {
    TempDir dir;
    const std::string digits = sample_font("digits-linear");
    const std::string turned = dir.file("turned.qfont");
    ASSERT_EQ(run_program(QUILMAR_EXE, {digits, turned}).exit_status, 0);
    const GreyImage across = rendered(
        {"render", digits, "-o", dir.file("across.png"), "--text", "3141\n59", "--size", "96"});
    const GreyImage stacked = rendered({"render", turned, "-o", dir.file("stacked.png"), "--text",
                                        "3141\n59", "--size", "96", "--vertical"});
    const GreyImage across_turned = turned_clockwise(across);
    ASSERT_EQ(across_turned.width, stacked.width);
    ASSERT_EQ(across_turned.height, stacked.height);
    const toolkit::TextLines lines = {{'3', '1', '4', '1'}, {'5', '9'}};
    const TextGeometry geometry(FontView(read_file(turned)).header, lines, 96,
                                TextDirection::STACKED);
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t p = 0; p < lines[l].size(); ++p) {
            const toolkit::PixelBox box = geometry.cell_box(l, p);
            const GreyImage expected = cropped_to_ink(cut(across_turned, box));
            EXPECT_GT(expected.width, 0);
            EXPECT_LE(largest_difference(expected, cropped_to_ink(cut(stacked, box))), 8)
                << "line " << l << " position " << p;
        }
    }
}

// A character the font lacks leaves its cell empty and is named once on
// standard error; a space needs no glyph. The SVG draws the text as the
// PNG does.
TEST(RenderText, LeavesAMissingCharacterEmptyAndNamesIt) {
    TempDir dir;
    const std::string digits = sample_font("digits-bezier");
    const std::vector<std::string> args = {"render",
                                           digits,
                                           "-o",
                                           dir.file("text.png"),
                                           "--text",
                                           "1\xC3\xA9 1\xC3\xA9"
                                           "2"};
    const ToolResult result = font_tool(args);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quilmar-font: warning: " + digits +
                              " has no character U+00E9 '\xC3\xA9'; its cell stays empty\n");
    const GreyImage text = imaging::read_png(dir.file("text.png"));
    const FontView font(read_file(digits));
    const TextGeometry geometry(font.header, {{'1', 233, ' ', '1', 233, '2'}}, 128,
                                TextDirection::ACROSS);
    for (size_t p = 0; p < 6; ++p) {
        const bool drawn = p == 0 || p == 3 || p == 5;
        EXPECT_EQ(cropped_to_ink(cut(text, geometry.cell_box(0, p))).width > 0, drawn) << p;
    }
    const GreyImage theirs = rendered_through_svg(dir, args);
    ASSERT_EQ(theirs.width, text.width);
    ASSERT_EQ(theirs.height, text.height);
    EXPECT_GE(ink_overlap(text, theirs), 0.9);
}

// A glyph whose points lie far apart: a closed contour of a line and a
// curve, back to its start by a line, and a contour of one point.
const FontHeader POINTS_HEADER{FontType::FONT_BEZIER, 65, 65, 16, 16};
const toolkit::GlyphPaths POINTS_GLYPH = {
    {{2, 2},
     {{false, {}, {}, {13, 2}}, {true, {13, 9}, {9, 13}, {2, 13}}, {false, {}, {}, {2, 2}}}},
    {{7, 7}, {}},
};

// --points draws one dark mark for each place that holds a point: dots
// for points on the curve, hollow rings for control points; the start of
// each contour gets a grey ring and an arrow the way the contour runs,
// lighter than the marks. The SVG, drawn by a real renderer, shows the
// same marks.
TEST(RenderPoints, MarksEveryPointOfTheGlyph) {
    TempDir dir;
    const std::string font = dir.file("points.qfont");
    write_file(font, toolkit::font_of_paths(POINTS_HEADER, {POINTS_GLYPH}));
    const std::vector<std::string> args = {"render", font, "-o",      dir.file("points.png"),
                                           "--text", "A",  "--points"};
    const GreyImage png = rendered(args);
    const GreyImage svg = rendered_through_svg(dir, args);
    const TextGeometry geometry(POINTS_HEADER, {{'A'}}, 512, TextDirection::ACROSS);
    const int unit = geometry.unit();
    ASSERT_EQ(unit, 32);
    const toolkit::PixelBox box = geometry.cell_box(0, 0);
    // Grid point (x, y) is the pixel corner unit * (x + 1/2, 15.5 - y) into
    // the cell; pixel (px, py) lies just down and right of it.
    const auto px = [&](int x) { return box.left + unit / 2 + x * unit; };
    const auto py = [&](int y) { return box.top + box.height - unit / 2 - y * unit; };
    for (const GreyImage* picture : {&png, &svg}) {
        SCOPED_TRACE(picture == &png ? "PNG" : "SVG");
        // (2, 2) twice, (13, 2), (13, 9), (9, 13), (2, 13) and (7, 7).
        EXPECT_EQ(dark_regions(*picture, 64), 6);
        EXPECT_LT(picture->at(px(13), py(2)), 64);      // a dot
        EXPECT_GT(picture->at(px(13), py(9)), 128);     // a ring, hollow
        EXPECT_LT(picture->at(px(13) + 5, py(9)), 100); // round a control point
        for (const auto& [x, y] : {std::pair{2, 2}, {7, 7}}) {
            // The start's ring, 12 pixels out.
            EXPECT_NEAR(picture->at(px(x) + 12, py(y)), 96, 20) << x << ", " << y;
        }
        // The first contour runs right from its start, so its arrow does.
        EXPECT_NEAR(picture->at(px(2) + 30, py(2)), 96, 20);
        // Not left, nor up along the closing line, which is only outline.
        EXPECT_EQ(picture->at(px(2) - 30, py(2)), 255);
        EXPECT_EQ(picture->at(px(2), py(2) - 30), toolkit::OUTLINE_UNDER_POINTS_GREY);
        // The single point has no way to run.
        EXPECT_EQ(picture->at(px(7) + 30, py(7)), 255);
    }
    // --grid-lines: a light line through each row of points, one pixel
    // wide, shared by the two rows of pixels either side.
    const GreyImage lined = rendered(
        {"render", font, "-o", dir.file("lined.png"), "--text", "A", "--points", "--grid-lines"});
    EXPECT_EQ(png.at(px(4) + 11, py(11)), 255);
    EXPECT_NEAR(lined.at(px(4) + 11, py(11)), 240, 5);
    EXPECT_NEAR(lined.at(px(4) + 11, py(11) - 1), 240, 5);
    EXPECT_EQ(dark_regions(lined, 64), 6);
}

TEST(RenderText, RefusesBadInputWritingNothing) {
    TempDir dir;
    write_file(dir.file("not-a-font.qfont"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string digits = sample_font("digits-linear");
    std::vector<uint8_t> cut_short = read_file(digits);
    cut_short.resize(cut_short.size() - 5);
    write_file(dir.file("cut-short.qfont"), cut_short);
    const std::vector<std::string> kept = {"cut-short.qfont", "not-a-font.qfont"};
    const std::string out = dir.file("out.png");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{dir.file("not-a-font.qfont"), "-o", out, "--text", "1"}, 1, "no font"},
        {{dir.file("cut-short.qfont"), "-o", out, "--text", "1", "--points"}, 1, "cut-short"},
        {{dir.file("missing.qfont"), "-o", out, "--text", "1"}, 1, "cannot open"},
        {{digits, "-o", dir.file("no/such/dir/out.png"), "--text", "1"}, 1, "Cannot open output"},
        {{digits, "-o", dir.file("no/such/dir/out.svg"), "--points"}, 1, "Cannot open output"},
        {{digits, "-o", out, "--text", "1\xC3"}, 1, "byte 2 (0xC3)"},
        {{digits, "-o", out, "--text", "\xED\xA0\x80"}, 1, "not UTF-8"},
        {{digits, "-o", out, "--text", ""}, 1, "empty"},
        {{digits, "-o", out, "--text", "AB"}, 1, "none of the text's characters"},
        {{digits, "-o", out, "--text", std::string(70000, '1')}, 1, "too large"},
        {{digits, "-o", out, "--columns", "3"}, 2, "--text"},
        {{digits, "-o", out, "--vertical"}, 2, "--text"},
        {{digits, "-o", out, "--text", "1", "--chars", "48-49"}, 2, "excludes"},
        {{digits, "-o", out, "--text", "1", "--beside", digits}, 2, "excludes"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult result = font_tool(args);
        EXPECT_EQ(result.exit_status, c.status) << c.said;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(dir.entries(), kept) << result.err;
    }
}

} // namespace
} // namespace quilmar::test
