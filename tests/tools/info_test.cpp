// quilmar-font info, in lines and as JSON, on fonts whose every figure is
// known: one glyph coded with the tree that keeps every byte as it is.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/assembly.hpp"
#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

// 'A', the contour (1, 2) on a grid 8 x 6: record 1 0 1 2 0 0, sum 4. The
// file is the header, two offsets, 256 tree entries and the 6 stream bytes:
// 12 + 8 + 1024 + 6 = 1050 bytes.
Bytes one_glyph_font(const Bytes& stream, uint32_t stored) {
    CodeTreeTable tree = toolkit::identity_code_tree();
    tree.set_header(255, stored);
    return toolkit::assemble_font_with_tree(assembly_of(FontType::FONT_LINEAR, 65, 8, 6, {stream}),
                                            tree);
}

TEST(Info, TellsWhatTheFontIs) {
    TempDir dir;
    write_file(dir.file("a.qfont"), one_glyph_font({1, 0, 1, 2, 0, 0}, 4));
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = {"info", "a.qfont"};
    run.cwd = dir.path().string();
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.out, "File:        a.qfont\n"
                          "File size:   1050 bytes\n"
                          "Font type:   linear (lines)\n"
                          "Characters:  65 to 65, 1 glyph\n"
                          "Grid:        8 wide, 6 high\n"
                          "Code tree:   255 nodes\n"
                          "Checksum:    stored 000004, computed 000004 (agree)\n");
    EXPECT_EQ(result.exit_status, 0);
}

TEST(Info, GivesTheSameAsOneJsonObject) {
    const struct {
        const char* name;
        Bytes stream;
        uint32_t stored;
        nlohmann::json computed;
        nlohmann::json agree;
        int undecodable;
        int exit_status;
    } cases[] = {
        {"agreeing", {1, 0, 1, 2, 0, 0}, 4, 4, true, 0, 0},
        {"disagreeing", {1, 0, 1, 2, 0, 0}, 0x123456, 4, false, 0, 0},
        {"undecodable", {1, 0, 1}, 4, nullptr, nullptr, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("a \"quoted\" name.qfont"), one_glyph_font(c.stream, c.stored));
        const ToolResult result =
            font_tool({"info", "--json", dir.file("a \"quoted\" name.qfont")});
        EXPECT_EQ(result.exit_status, c.exit_status);
        const nlohmann::json expected = {
            {"file", dir.file("a \"quoted\" name.qfont")},
            {"file_size", 1050 - 6 + c.stream.size()},
            {"font_type", "linear"},
            {"first_char", 65},
            {"last_char", 65},
            {"glyph_count", 1},
            {"grid_width", 8},
            {"grid_height", 6},
            {"code_tree_nodes", 255},
            {"stored_checksum", c.stored},
            {"computed_checksum", c.computed},
            {"checksums_agree", c.agree},
            {"undecodable_glyphs", c.undecodable},
        };
        EXPECT_EQ(nlohmann::json::parse(result.out), expected) << result.out;
    }
}

// JSON text is UTF-8: a name's bytes that are not are each given as U+FFFD,
// and what is UTF-8 (control characters included) comes back as it was.
TEST(Info, GivesAnyFileNameAsValidJson) {
    const struct {
        const char* name;
        const char* in_json;
    } cases[] = {
        {"bad\xFF.qfont", "bad\\uFFFD.qfont"},
        {"cut\xC3.qfont", "cut\\uFFFD.qfont"},
        {"\xFE\xFF.qfont", "\\uFFFD\\uFFFD.qfont"},
        {"caf\xC3\xA9 \x1B[1m\n.qfont", "caf\\u00E9 \\u001B[1m\\u000A.qfont"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in_json);
        TempDir dir;
        write_file(dir.file(c.name), one_glyph_font({1, 0, 1, 2, 0, 0}, 4));
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = {"info", "--json", c.name};
        run.cwd = dir.path().string();
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        const nlohmann::json expected_name =
            nlohmann::json::parse(std::string("\"") + c.in_json + "\"");
        ASSERT_TRUE(nlohmann::json::accept(result.out)) << result.out;
        const nlohmann::json info = nlohmann::json::parse(result.out);
        EXPECT_EQ(info["file"], expected_name) << result.out;
        EXPECT_EQ(info["glyph_count"], 1);
    }
}

TEST(Info, RefusesWhatIsNoFont) {
    TempDir dir;
    write_file(dir.file("text.qfont"), {'h', 'e', 'l', 'l', 'o'});
    const ToolResult result = font_tool({"info", dir.file("text.qfont")});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quilmar-font: " + dir.file("text.qfont") +
                              " is no font: it does not begin with the signature of a font type\n");
}

} // namespace
} // namespace quilmar::test
