// info and check take several fonts: one result for each in the order
// given, in lines or JSON, and status 1 when any has a problem or cannot
// be read. check --json says what check's lines say.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// Runs the font tool with several font names at once and compares its exit status, standard output
// and standard error. Each test builds its own TwoFonts and runs the tool inside that directory,
// so the expected messages hold bare file names. JSON output is parsed before it is compared,
// which leaves its spacing and key order free. Runs on a single font give the reference for the
// runs on several.
const std::string OUTSIDE =
    std::string(QUILMAR_SOURCE_DIR) + "/tests/fixtures/linear-point-outside-grid.qfont";

// Two fonts side by side in a directory, one of them damaged.
struct TwoFonts {
    TempDir dir;
    // Copying under short names keeps the source tree's path out of the output, so the expected
    // text can be spelled out in full.
    TwoFonts() {
        write_file(dir.file("good.qfont"), read_file(sample_font("digits-bezier")));
        write_file(dir.file("bad.qfont"), read_file(OUTSIDE));
    }
};

TEST(FontLists, CheckGivesOneResultPerFontInLinesOrJson) {
    TwoFonts fonts;
    const ToolResult lines =
        font_tool_in(fonts.dir, {"check", "good.qfont", "bad.qfont", "missing"});
    EXPECT_EQ(lines.exit_status, 1);
    // The name that cannot be opened adds nothing here: its message goes to standard error alone,
    // and the results of the other two stay complete.
    EXPECT_EQ(lines.out, "good.qfont: no problems in 10 glyphs\n"
                         "glyph 65 'A': 1 point outside the 8 x 6 grid, the first (8, 0)\n"
                         "bad.qfont: 1 problem\n");
    EXPECT_EQ(lines.err, "quilmar-font: cannot open missing\n");

    const ToolResult json =
        font_tool_in(fonts.dir, {"check", "--json", "good.qfont", "bad.qfont", "missing"});
    EXPECT_EQ(json.exit_status, 1);
    EXPECT_EQ(json.err, "quilmar-font: cannot open missing\n");
    // Three names give two elements, since a font that could not be read has no object. The
    // problem's text is the line printed above without its "glyph 65 'A': " prefix, which the code
    // field replaces.
    const nlohmann::json expected = nlohmann::json::parse(R"json([
        {"file": "good.qfont", "glyph_count": 10, "problems": []},
        {"file": "bad.qfont", "glyph_count": 1, "problems": [
            {"code": 65, "text": "1 point outside the 8 x 6 grid, the first (8, 0)"
}]
}
    ])json");
    EXPECT_EQ(nlohmann::json::parse(json.out), expected) << json.out;

    // One font: its object alone; a problem of the frame has no code.
    write_file(fonts.dir.file("short.qfont"), {0xFF, 0xFF, 0xFF, 0xFE, 1});
    const ToolResult one = font_tool_in(fonts.dir, {"check", "--json", "short.qfont"});
    EXPECT_EQ(one.exit_status, 1);
    const nlohmann::json object = nlohmann::json::parse(one.out);
    // The assertion has to stop the test here, because looking up a key in a JSON value that is no
    // object throws.
    ASSERT_TRUE(object.is_object()) << one.out;
    EXPECT_EQ(object["file"], "short.qfont");
    EXPECT_EQ(object["glyph_count"], 0);
    ASSERT_EQ(object["problems"].size(), 1u);
    EXPECT_TRUE(object["problems"][0]["code"].is_null());
    // With no glyph to name, the plain line is the JSON text alone, without a prefix.
    const ToolResult frame_line = font_tool_in(fonts.dir, {"check", "short.qfont"});
    EXPECT_EQ(frame_line.out,
              object["problems"][0]["text"].get<std::string>() + "\nshort.qfont: 1 problem\n");

    // The same name twice is accepted, and shows that status 1 above comes from the fonts and not
    // from their number.
    EXPECT_EQ(font_tool_in(fonts.dir, {"check", "good.qfont", "good.qfont"}).exit_status, 0);
}

TEST(FontLists, InfoGivesOneBlockOrObjectPerFont) {
    TwoFonts fonts;
    const ToolResult good = font_tool_in(fonts.dir, {"info", "good.qfont"});
    const ToolResult bad = font_tool_in(fonts.dir, {"info", "bad.qfont"});
    ASSERT_EQ(good.exit_status, 0);
    // The missing font stands in the middle, so a separator printed for it would show up as a
    // second blank line between the two blocks.
    const ToolResult both = font_tool_in(fonts.dir, {"info", "good.qfont", "missing", "bad.qfont"});
    EXPECT_EQ(both.exit_status, 1);
    EXPECT_EQ(both.out, good.out + "\n" + bad.out);
    EXPECT_EQ(both.err, "quilmar-font: cannot open missing\n");

    const ToolResult json =
        font_tool_in(fonts.dir, {"info", "--json", "good.qfont", "missing", "bad.qfont"});
    EXPECT_EQ(json.exit_status, 1);
    const nlohmann::json array = nlohmann::json::parse(json.out);
    ASSERT_TRUE(array.is_array()) << json.out;
    ASSERT_EQ(array.size(), 2u);
    // An element of the array has to equal the object that a run on that font alone prints.
    EXPECT_EQ(array[0],
              nlohmann::json::parse(font_tool_in(fonts.dir, {"info", "--json", "good.qfont"}).out));
    EXPECT_EQ(array[1]["file"], "bad.qfont");
    EXPECT_TRUE(nlohmann::json::parse(font_tool_in(fonts.dir, {"info", "--json", "good.qfont"}).out)
                    .is_object());
}

} // namespace
} // namespace quilmar::test
