// quilmar-font diff: the differences of two fonts, in lines and as JSON,
// the picture of the differing glyphs, and fonts that cannot be compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "imaging/png_file.hpp"
#include "support/picture_compare.hpp"
#include "support/temp_dir.hpp"
#include "toolkit/comparison_sheet.hpp"
#include "toolkit/paths_font.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::GlyphPaths;
using toolkit::Path;
using toolkit::Point;

// The first point becomes the path's start and each later one a straight segment ending there,
// with both control points left at zero. {{2, 2}, {4, 2}} gives the start (2, 2) and one segment
// to (4, 2). The list must hold at least one point, since the first is read without a check.
Path chain(std::initializer_list<Point> points) {
    Path path{*points.begin(), {}};
    for (auto p = points.begin() + 1; p != points.end(); ++p) {
        path.segments.push_back({false, {}, {}, *p});
    }
    return path;
}

// 'A' a triangle, 'B' a stroke, on a grid 8 wide and 6 high.
const GlyphPaths TRIANGLE = {chain({{1, 1}, {5, 1}, {3, 4}, {1, 1}})};
// Ends away from its start, where TRIANGLE's last point repeats its first, so the two glyphs
// differ in closing as well as in shape.
const GlyphPaths STROKE = {chain({{2, 2}, {4, 2}})};

// Returns the full path, which is both what the tool gets as its argument and what the JSON report
// must give back as "a" or "b". The glyphs go with the codes in order, one entry for each code
// from the header's first to its last.
std::string font_file(const TempDir& dir, const std::string& name, FontHeader header,
                      const std::vector<GlyphPaths>& glyphs) {
    const std::string path = dir.file(name);
    write_file(path, toolkit::font_of_paths(header, glyphs));
    return path;
}

// A difference line rebuilt from its JSON object, field by field.
std::string line_of_json(const nlohmann::json& d) {
    // The word "control" is part of a point's identity: a control point (3, 4) and a line's end
    // (3, 4) share their coordinates and still count as a difference.
    const auto point = [](const nlohmann::json& p) {
        return std::string(p["control"].get<bool>() ? "control " : "") + "(" +
               std::to_string(p["x"].get<int>()) + ", " + std::to_string(p["y"].get<int>()) + ")";
    };
    const std::string what = d["what"];
    std::string line;
    // Differences of the whole font, such as the type or the grid, carry no code, so their line
    // gets no prefix. Code 65 gives "65 'A': ". The cast to char suits the printable ASCII codes
    // that the cases use.
    if (d.contains("code")) {
        const int code = d["code"];
        line = std::to_string(code) + " '" + static_cast<char>(code) + "': ";
    }
    // Each kind that names no contour returns from its own branch here or below. A new kind needs
    // a branch too, or it falls through to the end and is read as a difference inside a contour.
    if (what == "type") {
        return line + "type: " + d["a"].get<std::string>() + " -> " + d["b"].get<std::string>();
    }
    if (what == "grid") {
        return "grid: " + std::to_string(d["a"]["width"].get<int>()) + " x " +
               std::to_string(d["a"]["height"].get<int>()) + " -> " +
               std::to_string(d["b"]["width"].get<int>()) + " x " +
               std::to_string(d["b"]["height"].get<int>());
    }
    if (what == "characters") {
        return "characters: " + std::to_string(d["a"]["first"].get<int>()) + " to " +
               std::to_string(d["a"]["last"].get<int>()) + " -> " +
               std::to_string(d["b"]["first"].get<int>()) + " to " +
               std::to_string(d["b"]["last"].get<int>());
    }
    // The kind is itself the word printed, so code 67 with "added" gives "67 'C': added".
    if (what == "added" || what == "missing") {
        return line + what;
    }
    // A differing number of contours is told for the glyph as a whole, while "points" further down
    // counts the points within one contour.
    if (what == "contours") {
        return line + "contours: " + std::to_string(d["a"].get<int>()) + " -> " +
               std::to_string(d["b"].get<int>());
    }
    // What is left lies inside one contour. The numbers are printed as the JSON has them, so they
    // must count from 1 there as they do in the text.
    line += "contour " + std::to_string(d["contour"].get<int>());
    if (what == "points") {
        return line + " points: " + std::to_string(d["a"].get<int>()) + " -> " +
               std::to_string(d["b"].get<int>());
    }
    // A moved point, for example "65 'A': contour 1 point 2: (5, 1) -> (6, 1)".
    return line + " point " + std::to_string(d["point"].get<int>()) + ": " + point(d["a"]) +
           " -> " + point(d["b"]);
}

// Each second font against the first: the lines expected, in order, and
// the status; the JSON says the same, difference for difference.
TEST(Diff, ListsEachDifferenceOnALineAndTheSameAsJson) {
    TempDir dir;
    // Type, first and last code, grid width and height: the codes 'A' and 'B' on a grid 8 wide and
    // 6 high.
    const FontHeader base{FontType::FONT_LINEAR, 65, 66, 8, 6};
    const std::string a = font_file(dir, "a.qfont", base, {TRIANGLE, STROKE});
    // This curve and the next differ in the first control point alone, (3, 4) against (3, 5). The
    // start (2, 2) counts as point 1, so the difference is expected at point 2, and the second
    // control point would be point 3.
    const Path curve{{2, 2}, {{true, {3, 4}, {4, 4}, {4, 2}}}};
    const Path other_curve{{2, 2}, {{true, {3, 5}, {4, 4}, {4, 2}}}};
    // The curve cases are compared with this Bezier font instead of a.qfont; against the linear
    // one each would also report a change of type.
    const std::string curved =
        font_file(dir, "curved.qfont", {FontType::FONT_BEZIER, 65, 66, 8, 6}, {TRIANGLE, {curve}});
    const struct {
        std::string name;
        FontHeader header;
        std::vector<GlyphPaths> glyphs;
        std::string first; // the font compared with, a.qfont when empty
        // Empty stands for fonts that agree, and the expected status and the JSON's "same" are
        // both derived from that.
        std::string lines;
    } cases[] = {
        {"same.qfont", base, {TRIANGLE, STROKE}, "", ""},
        {"moved.qfont",
         base,
         {{chain({{1, 1}, {6, 1}, {3, 4}, {1, 1}})}, STROKE},
         "",
         "65 'A': contour 1 point 2: (5, 1) -> (6, 1)\n"},
        {"added.qfont",
         {FontType::FONT_LINEAR, 65, 67, 8, 6},
         {TRIANGLE, STROKE, STROKE},
         "",
         "characters: 65 to 66 -> 65 to 67\n67 'C': added\n"},
        {"missing.qfont",
         {FontType::FONT_LINEAR, 64, 65, 8, 6},
         {STROKE, TRIANGLE},
         "",
         "characters: 65 to 66 -> 64 to 65\n64 '@': added\n66 'B': missing\n"},
        {"bezier.qfont",
         {FontType::FONT_BEZIER, 65, 66, 8, 6},
         {TRIANGLE, STROKE},
         "",
         "type: linear -> bezier\n"},
        {"scrambled-wide.qfont",
         {FontType::FONT_BEZIER_SCRAMBLED, 65, 66, 9, 7},
         {TRIANGLE, STROKE},
         "",
         "type: linear -> scrambled\ngrid: 8 x 6 -> 9 x 7\n"},
        {"contours.qfont",
         base,
         {{TRIANGLE[0], STROKE[0]}, {chain({{2, 2}, {4, 2}, {4, 3}})}},
         "",
         "65 'A': contours: 1 -> 2\n66 'B': contour 1 points: 2 -> 3\n"},
        {"curve-moved.qfont",
         {FontType::FONT_BEZIER, 65, 66, 8, 6},
         {TRIANGLE, {other_curve}},
         curved,
         "66 'B': contour 1 point 2: control (3, 4) -> control (3, 5)\n"},
        {"curve-straight.qfont",
         {FontType::FONT_BEZIER, 65, 66, 8, 6},
         {TRIANGLE, {chain({{2, 2}, {3, 4}, {4, 4}, {4, 2}})}},
         curved,
         "66 'B': contour 1 point 2: control (3, 4) -> (3, 4)\n"
         "66 'B': contour 1 point 3: control (4, 4) -> (4, 4)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string b = font_file(dir, c.name, c.header, c.glyphs);
        // The case's own file is always the second operand, so in the expected lines the left side
        // of each arrow belongs to the first font.
        const std::string first = c.first.empty() ? a : c.first;
        const ToolResult text = font_tool({"diff", first, b});
        EXPECT_EQ(text.out, c.lines);
        EXPECT_EQ(text.err, "");
        // Differing fonts give status 1 with nothing on standard error; 0 is kept for fonts that
        // agree.
        EXPECT_EQ(text.exit_status, c.lines.empty() ? 0 : 1);

        const ToolResult json = font_tool({"diff", first, b, "--json"});
        EXPECT_EQ(json.exit_status, text.exit_status);
        const nlohmann::json report = nlohmann::json::parse(json.out);
        // The report names the fonts by the paths as given on the command line.
        EXPECT_EQ(report["a"], first);
        EXPECT_EQ(report["b"], b);
        EXPECT_EQ(report["same"], c.lines.empty());
        std::string lines;
        // Joining the rebuilt lines in the array's order checks the order and the number of
        // differences along with their content. For equal fonts the array must be empty, as the
        // expected text is.
        for (const nlohmann::json& difference : report["differences"]) {
            lines += line_of_json(difference) + "\n";
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Diff, FindsEverySampleEqualToItself) {
    const std::filesystem::path samples = std::string(QUILMAR_SOURCE_DIR) + "/samples";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        // The directory holds other files too, such as digits-linear.qtext, which diff could not
        // read as a font.
        if (entry.path().extension() != ".qfont") {
            continue;
        }
        const std::string font = entry.path().string();
        const ToolResult text = font_tool({"diff", font, font});
        EXPECT_EQ(text.exit_status, 0) << font << text.err;
        EXPECT_EQ(text.out, "") << font;
        const ToolResult json = font_tool({"diff", font, font, "--json"});
        EXPECT_EQ(nlohmann::json::parse(json.out)["same"], true) << font;
        ++compared;
    }
    // Without this lower bound a moved or emptied samples directory would let the test pass with
    // nothing compared.
    EXPECT_GE(compared, 9);
}

// Only the differing codes get a cell. In the overlay B's glyph is black
// and A's, where B does not cover it, light grey; the pixels wholly inside
// a stroke take the stroke's grey exactly.
TEST(Diff, DrawsEachDifferingGlyphWithBsOutlineOverAs) {
    TempDir dir;
    // The two strokes run along the lowest and the highest row of the grid, five units apart, so
    // that in the overlay B's stroke leaves A's in sight. 'A' changes from one to the other, 'B'
    // is the same in both fonts, and 'C' is in B alone.
    const Path bottom = chain({{0, 0}, {7, 0}});
    const Path top = chain({{0, 5}, {7, 5}});
    const std::string a =
        font_file(dir, "a.qfont", {FontType::FONT_BEZIER, 65, 66, 8, 6}, {{bottom}, {top}});
    const std::string b =
        font_file(dir, "b.qfont", {FontType::FONT_BEZIER, 65, 67, 8, 6}, {{top}, {top}, {bottom}});
    const std::string picture = dir.file("diff.png");
    const ToolResult result = font_tool({"diff", a, b, "--render", picture});
    // The status still tells that the fonts differ, even though the picture was written.
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.out, "characters: 65 to 66 -> 65 to 67\n"
                          "65 'A': contour 1 point 1: (0, 0) -> (0, 5)\n"
                          "65 'A': contour 1 point 2: (7, 0) -> (7, 5)\n"
                          "67 'C': added\n");
    const GreyImage sheet = imaging::read_png(picture);
    // Covers the codes of both fonts, 65 to 67, and can stand for either in the layout because
    // their grids are equal.
    const FontHeader frame{FontType::FONT_BEZIER, 65, 67, 8, 6};
    // Works out the layout apart from the tool, for the two codes that differ, 65 and 67. The
    // command line gave no size, so 128 has to agree with what the tool takes by itself.
    const toolkit::SheetGeometry geometry =
        toolkit::comparison_geometry(frame, frame, {65, 67}, 128);
    // These two stop the test on a mismatch, since the boxes cut out below would then lie over the
    // wrong pixels.
    ASSERT_EQ(sheet.width, geometry.width());
    ASSERT_EQ(sheet.height, geometry.height());
    const auto count = [](const GreyImage& image, uint8_t grey) {
        return std::count(image.pixels.begin(), image.pixels.end(), grey);
    };
    // Cells are counted over the differing codes only: cell 0 is 'A' and cell 1 is 'C', because
    // 'B' gets none. The flag picks the half, false for A's glyph on the left and true for the
    // overlay on the right.
    const GreyImage a_glyph = cut(sheet, geometry.grid_box(0, false));
    const GreyImage overlay = cut(sheet, geometry.grid_box(0, true));
    EXPECT_GT(count(a_glyph, 0), 100);
    // On its own side A's glyph is drawn in black; the light grey belongs to the overlay.
    EXPECT_EQ(count(a_glyph, toolkit::UNDERLAID_GREY), 0);
    EXPECT_GT(count(overlay, 0), 100);
    EXPECT_GT(count(overlay, toolkit::UNDERLAID_GREY), 100);
    // 'C', only in B: nothing on the left, B's glyph alone on the right.
    EXPECT_EQ(cropped_to_ink(cut(sheet, geometry.grid_box(1, false))).width, 0);
    const GreyImage added = cut(sheet, geometry.grid_box(1, true));
    EXPECT_GT(count(added, 0), 100);
    EXPECT_EQ(count(added, toolkit::UNDERLAID_GREY), 0);

    // Fonts that agree leave nothing to draw.
    const std::string agreeing = dir.file("agree.png");
    EXPECT_EQ(font_tool({"diff", a, a, "--render", agreeing}).exit_status, 0);
    // An empty picture would be a failure here: no file may appear at all.
    EXPECT_FALSE(std::filesystem::exists(agreeing));
}

// A font that cannot be read, or a picture that cannot be written: a
// message that says so on standard error, nothing on standard output, no
// picture.
TEST(Diff, TellsAFontItCannotReadFromFontsThatDiffer) {
    TempDir dir;
    const FontHeader header{FontType::FONT_LINEAR, 65, 66, 8, 6};
    const std::string a = font_file(dir, "a.qfont", header, {TRIANGLE, STROKE});
    const std::string b = font_file(dir, "b.qfont", header, {STROKE, STROKE});
    toolkit::Bytes cut_short = read_file(a);
    cut_short.pop_back(); // the last glyph's coded bytes end early
    // Only the end is missing, so the header stays readable and the message can name the character
    // that fails, 66, the last one.
    write_file(dir.file("short.qfont"), cut_short);
    write_file(dir.file("text.qfont"), {'h', 'e', 'l', 'l', 'o'});
    const std::string picture = dir.file("out.png");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{a, dir.file("missing.qfont")}, "cannot open " + dir.file("missing.qfont")},
        {{dir.file("bad-\xff\xfe.qfont"), b}, "cannot open"},
        {{a, dir.file("text.qfont")}, "cannot compare: " + dir.file("text.qfont") + " is no font"},
        {{dir.file("short.qfont"), b, "--json"},
         "cannot compare: " + dir.file("short.qfont") + ": character 66 does not decode"},
        {{a, b, "--render", dir.file("no/such/dir/out.png")}, "Cannot open output file"},
        {{a, b, "--render", dir.path().string()}, "must end in .png"},
        {{a, b, "--render", dir.file("out.jpg")}, "must end in .png"},
        {{a, dir.file("short.qfont"), "--render", picture}, "character 66 does not decode"},
    };
    // Taken after all the inputs are written, so that a picture or a temporary file left by a
    // refused run shows up as a new entry.
    const std::vector<std::string> before = dir.entries();
    for (const auto& c : cases) {
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Every case gives at least two arguments after "diff", which these two indexes rely on.
        SCOPED_TRACE(args[1] + " " + args[2]);
        const ToolResult result = font_tool(args);
        // A refusal and a difference share status 1; what tells them apart is which of the two
        // streams has text.
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(dir.entries(), before);
    }
    // The counterpart to the refusals: the same status, but with the lines on standard output and
    // nothing on standard error.
    const ToolResult differ = font_tool({"diff", a, b});
    EXPECT_EQ(differ.exit_status, 1);
    EXPECT_EQ(differ.err, "");
    EXPECT_NE(differ.out, "");
}

} // namespace
} // namespace quilmar::test
