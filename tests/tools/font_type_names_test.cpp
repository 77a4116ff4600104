// One canonical word per font type, printed the same by every command, and
// its alias read wherever a type is read.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

// Checks the words for font types from both sides: what the commands print, and what compile and
// import accept. The first test searches each command's output for the expected wording; the
// second feeds both "linear" and "lines" to the readers and expects one and the same result. The
// import step reads this font from the system, so it has to be installed at this path.
const std::string TRUETYPE_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FontTypeNames, EveryCommandPrintsTheCanonicalWord) {
    const std::string linear = sample_font("digits-linear");
    const struct {
        std::vector<std::string> args;
        std::string printed;
    } cases[] = {
        {{"info", linear}, "Font type:   linear (lines)\n"},
        {{"info", "--json", linear}, "\"font_type\": \"linear\""},
        {{"show", linear, "48"}, "Font type:   linear (lines)\n"},
        {{"decompile", linear}, "\ntype linear\n"},
        {{"diff", linear, sample_font("digits-bezier")}, "type: linear -> bezier\n"},
        {{"help", "import"}, "linear (or lines), bezier or scrambled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const ToolResult run = font_tool(c.args);
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out << run.err;
        // Guards the diff case: a type change printed with the alias would read "lines -> bezier".
        // The accepted "linear (lines)" does not contain this text.
        EXPECT_EQ(run.out.find("lines ->"), std::string::npos);
    }
}

TEST(FontTypeNames, TheAliasIsReadWhereverATypeIsRead) {
    TempDir dir;
    const ToolResult text = font_tool({"decompile", sample_font("digits-linear")});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    const size_t type_line = text.out.find("\ntype linear\n");
    ASSERT_NE(type_line, std::string::npos);
    for (const std::string word : {"linear", "lines"}) {
        SCOPED_TRACE(word);
        std::string form = text.out;
        // 13 is the length of "\ntype linear\n", both newlines counted. Since form is a fresh copy
        // of the text in each round, type_line stays the right position for the second word too.
        form.replace(type_line, 13, "\ntype " + word + "\n");
        const std::string text_name = dir.file(word + ".txt");
        write_file(text_name, std::vector<uint8_t>(form.begin(), form.end()));
        const std::string compiled = dir.file(word + ".qfont");
        const ToolResult compile = font_tool({"compile", text_name, "-o", compiled});
        EXPECT_EQ(compile.exit_status, 0) << compile.err;
        EXPECT_EQ(read_file(compiled), read_file(sample_font("digits-linear")));

        const std::string imported = dir.file("imported-" + word + ".qfont");
        const ToolResult import =
            font_tool({"import", TRUETYPE_SOURCE, imported, "--type", word, "--chars", "65"});
        EXPECT_EQ(import.exit_status, 0) << import.err;
        EXPECT_NE(font_tool({"info", imported}).out.find("Font type:   linear (lines)\n"),
                  std::string::npos);
    }
}

} // namespace
} // namespace quilmar::test
