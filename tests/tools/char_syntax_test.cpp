// One syntax for character codes in every command that takes them: show's
// codes, render --chars and import --chars read the same forms, and any
// text that is none is bad usage, named, with nothing written.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// Runs quilmar-font with character codes spelled in different ways and compares what comes back
// with the codes meant. Accepted spellings are judged by the glyph labels that show prints, or by
// the exit status and, for import, the reported glyph range. Refused ones go through a table that
// pairs the arguments with the words expected in the message.
const std::string TRUETYPE_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The glyphs show prints, in the order it prints them.
std::vector<std::string> shown_glyphs(const std::string& out) {
    // A label is the text between a blank line and the next colon, so "\n\n57 '9': offset" gives
    // "57 '9'". The glyph for the colon itself would be cut short; the codes 48 to 57 used here
    // avoid that.
    std::vector<std::string> labels;
    for (size_t at = out.find("\n\n"); at != std::string::npos; at = out.find("\n\n", at + 1)) {
        labels.push_back(out.substr(at + 2, out.find(':', at) - at - 2));
    }
    return labels;
}

TEST(CharSyntax, ShowTakesEveryFormRangesAndLists) {
    const std::string digits = sample_font("digits-linear");
    // The first argument is a list, 57 and then 48 to 49; the last has spaces around its dash and
    // means 51 to 52. The expected order is that of the arguments, not of the codes.
    const ToolResult shown = font_tool({"show", digits, "U+0039,'0'-0x31", "'2'", "'3' - 52"});
    EXPECT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_EQ(shown_glyphs(shown.out), (std::vector<std::string>{"57 '9'", "48 '0'", "49 '1'",
                                                                 "50 '2'", "51 '3'", "52 '4'"}));
    // A range that reaches past the font: the glyphs it holds are shown.
    const ToolResult past = font_tool({"show", digits, "56-60"});
    // The exit status is 1 although glyphs 56 and 57 are printed, because 58 to 60 are not in the
    // font.
    EXPECT_EQ(past.exit_status, 1);
    EXPECT_EQ(shown_glyphs(past.out), (std::vector<std::string>{"56 '8'", "57 '9'"}));
    EXPECT_NE(past.err.find("has no glyph for every code 56 to 60 (its characters are 48 to 57)"),
              std::string::npos)
        << past.err;
}

TEST(CharSyntax, RenderAndImportTakeTheSameForms) {
    TempDir dir;
    // Four spellings of 48 to 57, which import must count as 10 glyphs. Both output files are
    // written again in each round, hence --force.
    for (const std::string chars : {"0x30-0x39", "U+0030-'9'", "'0'-'9'", "48-57"}) {
        SCOPED_TRACE(chars);
        const std::string sheet = dir.file("sheet.svg");
        const ToolResult render = font_tool(
            {"render", sample_font("digits-linear"), "-o", sheet, "--chars", chars, "--force"});
        EXPECT_EQ(render.exit_status, 0) << render.err;
        const ToolResult import = font_tool({"import", TRUETYPE_SOURCE, dir.file("out.qfont"),
                                             "--type", "bezier", "--chars", chars, "--force"});
        EXPECT_EQ(import.exit_status, 0) << import.err;
        EXPECT_NE(import.out.find(": 10 glyphs, 48 to 57, "), std::string::npos) << import.out;
    }
}

TEST(CharSyntax, TextThatIsNoCodeIsBadUsage) {
    const std::string digits = sample_font("digits-linear");
    TempDir dir;
    const std::string sheet = dir.file("sheet.png");
    const std::string font = dir.file("out.qfont");
    // The list "48,50" is refused for render, though show takes lists. '\xC3\xBF' is the UTF-8
    // form of code 255, which lies above '~', 126, so that range is reversed too.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"show", digits, "57-48"}, "the range \"57-48\" is reversed"},
        {{"show", digits, "48,,49"}, "\"48,,49\" is no character code or range"},
        {{"show", digits, "0x"}, "\"0x\" is no character code or range"},
        {{"render", digits, "-o", sheet, "--chars", "'9'-'0'"},
         "the range \"'9'-'0'\" is reversed"},
        {{"render", digits, "-o", sheet, "--chars", "48-"}, "\"48-\" is no character code"},
        {{"render", digits, "-o", sheet, "--chars", "48,50"}, "\"48,50\" is a list"},
        {{"import", TRUETYPE_SOURCE, font, "--type", "bezier", "--chars", "126-32"},
         "the range \"126-32\" is reversed"},
        {{"import", TRUETYPE_SOURCE, font, "--type", "bezier", "--chars", "'\xC3\xBF'-'~'"},
         "is reversed"},
        {{"import", TRUETYPE_SOURCE, font, "--type", "bezier", "--chars", "U+41x"},
         "\"U+41x\" is no character code"},
    };
    for (const auto& c : cases) {
        // The code text comes last in each case's arguments, so the trace names the command and
        // the text at fault.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const ToolResult result = font_tool(c.args);
        expect_bad_usage(result, c.said, dir);
    }
}

} // namespace
} // namespace quilmar::test
