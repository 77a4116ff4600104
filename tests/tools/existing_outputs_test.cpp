// Every command that writes a file refuses one that exists unless --force,
// says so, and writes nothing; with --force it replaces it.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ExistingOutputs, AreRefusedUnlessForced) {
    const std::string linear = sample_font("digits-linear");
    const std::string text = std::string(QUILMAR_SOURCE_DIR) + "/samples/digits-linear.qtext";
    // The import case reads this system font, so the test needs it installed at exactly this path.
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const struct {
        std::vector<std::string> args; // writing "old"
        int forced_status;             // diff's 1: the fonts differ
    } cases[] = {
        {{"import", ttf, "old", "--type", "bezier", "--chars", "65"}, 0},
        {{"compile", text, "-o", "old"}, 0},
        {{"decompile", linear, "-o", "old"}, 0},
        {{"render", linear, "-o", "old.png"}, 0},
        {{"render", linear, "-o", "old.svg"}, 0},
        {{"diff", linear, sample_font("digits-bezier"), "--render", "old.png"}, 1},
    };
    const Bytes old = {'o', 'l', 'd', '\n'};
    for (const auto& c : cases) {
        // Finds the name of the output in the arguments: render has it at index 3, after "-o",
        // while diff's is fixed and the other commands write "old".
        const std::string out = c.args[0] == "render" ? c.args[3]
                                : c.args[0] == "diff" ? "old.png"
                                                      : "old";
        SCOPED_TRACE(c.args[0] + " " + out);
        TempDir dir;
        write_file(dir.file(out), old);
        // The cases name their output without a directory, so the tool has to run inside dir to
        // meet the file put there.
        const ToolResult refused = font_tool_in(dir, c.args);
        EXPECT_EQ(refused.exit_status, 1);
        EXPECT_EQ(refused.err, "quilmar-font: " + out + " exists; --force replaces it\n");
        EXPECT_EQ(refused.out, "");
        // Comparing the bytes catches a command that empties or rewrites the file before it
        // refuses.
        EXPECT_EQ(read_file(dir.file(out)), old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{out});

        std::vector<std::string> forced_args = c.args;
        // The option goes last, after the operands, the same way for each command.
        forced_args.push_back("--force");
        const ToolResult forced = font_tool_in(dir, forced_args);
        EXPECT_EQ(forced.exit_status, c.forced_status) << forced.err;
        EXPECT_EQ(forced.err, "");
        // It is enough that the content changed; what each command writes is not judged here.
        EXPECT_NE(read_file(dir.file(out)), old);
        // The one entry also shows that no temporary file stays beside the output.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{out});
    }
}

} // namespace
} // namespace quilmar::test
