// quilmar-font render: the sheet shows what a device that reads the font
// draws, turned glyphs as the input's turned, the SVG as the PNG.
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/png_file.hpp"
#include "support/picture_compare.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/font_view.hpp"
#include "toolkit/paths_font.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::FontView;
using toolkit::SheetGeometry;

const std::string TRUETYPE_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string imported(const TempDir& dir, const char* type, const std::string& chars) {
    const std::string out = dir.file(std::string("imported-") + type + "-" + chars + ".qfont");
    EXPECT_EQ(
        font_tool({"import", TRUETYPE_SOURCE, out, "--type", type, "--chars", chars}).exit_status,
        0);
    return out;
}

// Replaces a sheet drawn before, as --force does.
GreyImage rendered(std::vector<std::string> args) {
    args.push_back("--force");
    const ToolResult result = font_tool(args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return imaging::read_png(args[3]);
}

// Each glyph of quilmar's output, on its sheet, is the input's glyph on
// its sheet turned a quarter turn clockwise. The turn keeps the glyph's
// box where it was, so the two are compared cropped to their ink; the
// anti-aliased edges may differ by the rasterizer's rounding.
TEST(Render, ShowsTheTurnedGlyphsAsTheInputsTurned) {
    TempDir dir;
    const struct {
        std::string font;
        bool fill;
    } cases[] = {
        {sample_font("digits-linear"), false},    {sample_font("digits-bezier"), false},
        {sample_font("digits-scrambled"), false}, {imported(dir, "bezier", "65-72"), true},
        {imported(dir, "lines", "97-104"), true},
    };
    for (const auto& c : cases) {
        const std::string turned = dir.file("turned.qfont");
        std::filesystem::remove(turned);
        ASSERT_EQ(run_program(QUILMAR_EXE, {c.font, turned}).exit_status, 0);
        std::vector<std::string> options = {"--size", "96"};
        if (c.fill) {
            options.push_back("--fill");
        }
        std::vector<std::string> before = {"render", c.font, "-o", dir.file("before.png")};
        std::vector<std::string> after = {"render", turned, "-o", dir.file("after.png")};
        before.insert(before.end(), options.begin(), options.end());
        after.insert(after.end(), options.begin(), options.end());
        const GreyImage before_sheet = rendered(before);
        const GreyImage after_sheet = rendered(after);
        const FontView in(read_file(c.font));
        const FontView out(read_file(turned));
        const int32_t count = in.header.glyph_count();
        const SheetGeometry in_geometry(in.header, nullptr, count, 96);
        const SheetGeometry out_geometry(out.header, nullptr, count, 96);
        ASSERT_EQ(in_geometry.unit(), out_geometry.unit());
        for (int32_t n = 0; n < count; ++n) {
            const GreyImage expected =
                cropped_to_ink(turned_clockwise(cut(before_sheet, in_geometry.grid_box(n, false))));
            const GreyImage seen =
                cropped_to_ink(cut(after_sheet, out_geometry.grid_box(n, false)));
            EXPECT_GT(expected.width, 0) << c.font << " glyph " << n;
            EXPECT_LE(largest_difference(expected, seen), 8) << c.font << " glyph " << n;
        }
    }
}

// Beside each glyph stands the second font's glyph of the same code, drawn
// as that font's own sheet draws it; a code the second font lacks leaves
// its grid empty.
TEST(Render, PutsTheSecondFontsGlyphBeside) {
    TempDir dir;
    const std::string font = imported(dir, "scrambled", "65-70");
    const std::string other = imported(dir, "bezier", "65-67");
    const GreyImage both =
        rendered({"render", font, "-o", dir.file("both.png"), "--beside", other, "--fill"});
    const GreyImage alone = rendered({"render", other, "-o", dir.file("alone.png"), "--fill"});
    const FontView font_view(read_file(font));
    const FontView other_view(read_file(other));
    const SheetGeometry both_geometry(font_view.header, &other_view.header, 6, 128);
    const SheetGeometry alone_geometry(other_view.header, nullptr, 3, 128);
    for (int32_t n = 0; n < 6; ++n) {
        const GreyImage beside = cut(both, both_geometry.grid_box(n, true));
        if (n < 3) {
            EXPECT_EQ(beside.pixels, cut(alone, alone_geometry.grid_box(n, false)).pixels) << n;
        } else {
            EXPECT_EQ(cropped_to_ink(beside).width, 0) << n;
        }
    }
}

// A real SVG renderer draws the SVG sheet as the PNG sheet shows it.
TEST(Render, SvgSheetDrawsLikeThePngSheet) {
    TempDir dir;
    const struct {
        std::string font;
        bool fill;
    } cases[] = {{sample_font("digits-bezier"), false}, {imported(dir, "bezier", "65-80"), true}};
    for (const auto& c : cases) {
        std::vector<std::string> png = {"render", c.font, "-o", dir.file("sheet.png")};
        std::vector<std::string> svg = {"render", c.font, "-o", dir.file("sheet.svg")};
        if (c.fill) {
            png.push_back("--fill");
            svg.push_back("--fill");
        }
        const GreyImage ours = rendered(png);
        svg.push_back("--force");
        ASSERT_EQ(font_tool(svg).exit_status, 0);
        const ToolResult converted = run_program(
            "/usr/bin/rsvg-convert", {dir.file("sheet.svg"), "-o", dir.file("from-svg.png")});
        ASSERT_EQ(converted.exit_status, 0) << converted.err;
        const GreyImage theirs = imaging::read_png(dir.file("from-svg.png"));
        ASSERT_EQ(theirs.width, ours.width);
        ASSERT_EQ(theirs.height, ours.height);
        EXPECT_GE(ink_overlap(ours, theirs), 0.9) << c.font;
        size_t differing = 0;
        for (size_t i = 0; i < ours.pixels.size(); ++i) {
            differing += std::abs(int(ours.pixels[i]) - int(theirs.pixels[i])) > 64;
        }
        EXPECT_LT(double(differing) / double(ours.pixels.size()), 0.005) << c.font;
    }
}

// A contour of one point is a dot as wide as a stroke, in the PNG sheet
// and in what a real SVG renderer makes of the SVG sheet.
TEST(Render, DrawsAOnePointContourAsADot) {
    TempDir dir;
    const FontHeader header{FontType::FONT_LINEAR, 65, 65, 8, 8};
    write_file(dir.file("dot.qfont"),
               toolkit::font_of_paths(header, {{toolkit::Path{{3, 5}, {}}}}));
    ASSERT_EQ(font_tool({"render", dir.file("dot.qfont"), "-o", dir.file("dot.svg")}).exit_status,
              0);
    ASSERT_EQ(
        run_program("/usr/bin/rsvg-convert", {dir.file("dot.svg"), "-o", dir.file("from-svg.png")})
            .exit_status,
        0);
    const GreyImage ours = rendered({"render", dir.file("dot.qfont"), "-o", dir.file("dot.png")});
    const GreyImage theirs = imaging::read_png(dir.file("from-svg.png"));
    const SheetGeometry geometry(header, nullptr, 1, 128);
    const int unit = geometry.unit(); // 16 pixels, the dot 12 wide
    for (const GreyImage* sheet : {&ours, &theirs}) {
        const GreyImage cell = cut(*sheet, geometry.grid_box(0, false));
        // The point (3, 5) is drawn around pixel (3.5, 8 - 5.5) units in.
        EXPECT_LT(cell.at(unit * 7 / 2, unit * 5 / 2), 64);
        const GreyImage ink = cropped_to_ink(cell);
        EXPECT_NEAR(ink.width, unit * 3 / 4, 2);
        EXPECT_NEAR(ink.height, unit * 3 / 4, 2);
    }
}

// A chain of `count` points on a grid 256 x 256 that turns sharply at
// every point: a spiral out from the middle whose points step in and out
// by 5 units in turn, 180 points to a turn.
toolkit::Path toothed_spiral(int count) {
    const auto point = [count](int i) {
        const double angle = i * 2 * 3.14159265358979 / 180;
        const double radius = 6 + 112.0 * i / count + (i % 2 == 1 ? 5 : 0);
        return toolkit::Point{static_cast<int>(std::lround(128 + radius * std::cos(angle))),
                              static_cast<int>(std::lround(128 + radius * std::sin(angle)))};
    };
    toolkit::Path chain{point(0), {}};
    for (int i = 1; i < count; ++i) {
        chain.segments.push_back({false, {}, {}, point(i)});
    }
    return chain;
}

// The same points as chains of `length` segments, each starting where the
// one before it ends.
toolkit::GlyphPaths cut_into_chains(const toolkit::Path& chain, size_t length) {
    toolkit::GlyphPaths chains;
    for (size_t first = 0; first < chain.segments.size(); first += length) {
        toolkit::Path part{first == 0 ? chain.start : chain.segments[first - 1].end, {}};
        const size_t end = std::min(first + length, chain.segments.size());
        part.segments.assign(chain.segments.begin() + static_cast<std::ptrdiff_t>(first),
                             chain.segments.begin() + static_cast<std::ptrdiff_t>(end));
        chains.push_back(part);
    }
    return chains;
}

// A chain far longer than one FreeType outline holds once stroked (each
// sharp turn takes several points of its round join) draws as the same
// chain cut into short ones does: no gap and no mark where the stroke is
// pieced together, every point of it inked; the SVG sheet shows it too.
TEST(Render, DrawsAChainTooLongForOneOutlineAsItsShortPiecesDo) {
    TempDir dir;
    const FontHeader header{FontType::FONT_LINEAR, 65, 66, 256, 256};
    for (const int count : {5000, 8000}) {
        SCOPED_TRACE(count);
        const toolkit::Path chain = toothed_spiral(count);
        const std::string font = dir.file("spiral-" + std::to_string(count) + ".qfont");
        write_file(font, toolkit::font_of_paths(header, {{chain}, cut_into_chains(chain, 400)}));
        const GreyImage sheet =
            rendered({"render", font, "-o", dir.file(std::to_string(count) + ".png")});
        const SheetGeometry geometry(header, nullptr, 2, 128);
        ASSERT_EQ(geometry.unit(), 1);
        const GreyImage whole = cut(sheet, geometry.grid_box(0, false));
        const GreyImage in_chains = cut(sheet, geometry.grid_box(1, false));
        EXPECT_GE(ink_overlap(whole, in_chains), 0.99);
        size_t differing = 0;
        for (size_t i = 0; i < whole.pixels.size(); ++i) {
            differing += std::abs(int(whole.pixels[i]) - int(in_chains.pixels[i])) > 64;
        }
        EXPECT_LT(differing, whole.pixels.size() / 1000);
        // Grid point (x, y) is pixel (x, 255 - y) of the grid box.
        int unlinked = 0;
        for (const toolkit::Segment& segment : chain.segments) {
            unlinked += whole.at(segment.end.x, 255 - segment.end.y) > 64;
        }
        EXPECT_EQ(unlinked, 0);

        const std::string svg = dir.file(std::to_string(count) + ".svg");
        ASSERT_EQ(font_tool({"render", font, "-o", svg}).exit_status, 0);
        const std::string from_svg = dir.file(std::to_string(count) + "-from-svg.png");
        ASSERT_EQ(run_program("/usr/bin/rsvg-convert", {svg, "-o", from_svg}).exit_status, 0);
        const GreyImage theirs = imaging::read_png(from_svg);
        ASSERT_EQ(theirs.width, sheet.width);
        EXPECT_GE(ink_overlap(cut(theirs, geometry.grid_box(0, false)), whole), 0.9);
    }
}

// A sheet with this many segments is drawn in bands of rows by several
// threads where the machine has the processors; each glyph on it is the
// same, pixel for pixel, as on a sheet of its own, which one thread draws.
TEST(Render, DrawsABigSheetAsSheetsOfOneGlyphEach) {
    TempDir dir;
    const int count = 8;
    std::vector<toolkit::GlyphPaths> glyphs;
    for (int n = 0; n < count; ++n) {
        glyphs.push_back({toothed_spiral(8000 - 500 * n)});
    }
    const FontHeader header{FontType::FONT_LINEAR, 65, 65 + count - 1, 256, 256};
    write_file(dir.file("all.qfont"), toolkit::font_of_paths(header, glyphs));
    const GreyImage sheet = rendered({"render", dir.file("all.qfont"), "-o", dir.file("all.png")});
    const SheetGeometry geometry(header, nullptr, count, 128);
    for (int n = 0; n < count; ++n) {
        const FontHeader alone_header{FontType::FONT_LINEAR, 65, 65, 256, 256};
        const std::string alone = dir.file("alone-" + std::to_string(n) + ".qfont");
        write_file(alone, toolkit::font_of_paths(alone_header, {glyphs[static_cast<size_t>(n)]}));
        const GreyImage own_sheet = rendered({"render", alone, "-o", dir.file("alone.png")});
        std::filesystem::remove(dir.file("alone.png"));
        EXPECT_EQ(
            cut(sheet, geometry.grid_box(n, false)).pixels,
            cut(own_sheet, SheetGeometry(alone_header, nullptr, 1, 128).grid_box(0, false)).pixels)
            << "glyph " << n;
    }
}

TEST(Render, RefusesBadInputWritingNothing) {
    TempDir dir;
    write_file(dir.file("not-a-font.qfont"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string digits = sample_font("digits-linear");
    // Characters '0' down to 0: a range that runs backwards.
    std::vector<uint8_t> backwards = read_file(digits);
    backwards[6] = 0;
    backwards[7] = 0;
    write_file(dir.file("backwards.qfont"), backwards);
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{dir.file("not-a-font.qfont"), "-o", dir.file("out.png")}, "no font"},
        {{dir.file("missing.qfont"), "-o", dir.file("out.png")}, "cannot open"},
        {{dir.file("backwards.qfont"), "-o", dir.file("out.png")}, "header is invalid"},
        {{digits, "-o", dir.file("out.png"), "--beside", dir.file("not-a-font.qfont")}, "no font"},
        {{digits, "-o", dir.file("out.png"), "--chars", "47-57"}, "not within"},
        {{digits, "-o", dir.file("out.gif")}, ".png or .svg"},
        {{digits, "-o", dir.file("no/such/dir/out.svg")}, "Cannot open output file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult result = font_tool(args);
        EXPECT_EQ(result.exit_status, 1) << c.args[0];
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"backwards.qfont", "not-a-font.qfont"}))
            << result.err;
    }
}

// The sheet's size is known from the header: a sheet too large is refused
// before a glyph is decoded, so even glyph data that is all garbage gets
// the size refusal and not a decoding failure.
TEST(Render, RefusesAnOversizedSheetBeforeDecodingAnything) {
    TempDir dir;
    std::vector<uint8_t> garbled = read_file(sample_font("digits-linear"));
    const FontView frame(garbled);
    for (size_t at = frame.offsets.front(); at < garbled.size(); ++at) {
        garbled[at] = 0xFF;
    }
    write_file(dir.file("garbled.qfont"), garbled);
    // Proof that the glyph data is garbage: a sheet that fits is refused for it.
    const ToolResult small =
        font_tool({"render", dir.file("garbled.qfont"), "-o", dir.file("s.png")});
    EXPECT_EQ(small.exit_status, 1);
    EXPECT_NE(small.err.find("does not decode"), std::string::npos) << small.err;
    // Ten cells of 4096 pixels a side and more.
    const ToolResult big =
        font_tool({"render", dir.file("garbled.qfont"), "-o", dir.file("b.png"), "--size", "4096"});
    EXPECT_EQ(big.exit_status, 1);
    EXPECT_EQ(big.out, "");
    EXPECT_NE(big.err.find("too large to draw; draw fewer characters or a smaller size"),
              std::string::npos)
        << big.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"garbled.qfont"}));
}

// The sheet replaces an output only when complete: a failed run leaves the
// old file as it was and no temporary file; a link as output keeps
// pointing to the new sheet, which keeps the replaced file's permissions.
TEST(Render, ReplacesAnOutputWholeThroughItsLink) {
    TempDir dir;
    const std::string digits = sample_font("digits-linear");
    const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
    write_file(dir.file("sheet.png"), old_bytes);
    std::filesystem::permissions(dir.file("sheet.png"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
    std::filesystem::create_symlink("sheet.png", dir.file("link.png"));
    EXPECT_EQ(font_tool({"render", digits, "-o", dir.file("link.png"), "--chars", "0-9", "--force"})
                  .exit_status,
              1);
    EXPECT_EQ(read_file(dir.file("sheet.png")), old_bytes);
    const GreyImage sheet = rendered({"render", digits, "-o", dir.file("link.png")});
    EXPECT_GT(sheet.width, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.png")));
    EXPECT_EQ(std::filesystem::status(dir.file("sheet.png")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.png", "sheet.png"}));
}

} // namespace
} // namespace quilmar::test
