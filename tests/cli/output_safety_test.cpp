// The replace question and what a run does to an existing output: it is
// replaced only after a Y and only by a complete font.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "toolkit/font_assembly.hpp"

namespace quilmar::test {
namespace {

using toolkit::Bytes;

const Bytes OLD_OUTPUT = {'o', 'l', 'd'};

struct Workspace {
    TempDir dir;
    Workspace() {
        write_file(dir.file("in.font"), empty_font());
        write_file(dir.file("out.font"), OLD_OUTPUT);
    }
    ToolRun run() const {
        ToolRun run;
        run.args = {"in.font", "out.font"};
        run.cwd = dir.path().string();
        return run;
    }
};

// Has to match the console byte for byte: the tests compare it as the start of the output, and
// at_terminal waits for it.
const std::string QUESTION = "File \"out.font\" exists. Replace it (Y/N) ? ";

ToolRun at_terminal(ToolRun run, const std::string& keys) {
    run.with_terminal = true;
    run.wait_for = QUESTION;
    run.keys = keys;
    return run;
}

bool is_cooked(const termios& mode) {
    // All three flags must be set again: line input, echo and signal keys. A run that leaves even
    // one of them off has not restored the terminal.
    return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) && (mode.c_lflag & ISIG);
}

TEST(ReplaceQuestion, IgnoresOtherKeysAndTakesLowerCaseY) {
    Workspace ws;
    const ToolResult result = run_tool(at_terminal(ws.run(), "x7y"));
    EXPECT_EQ(result.exit_status, 0) << result.out;
    // The x and the 7 leave no trace on the console, and the lower case y is shown as a capital Y.
    EXPECT_EQ(result.out, QUESTION + "Y\n" +
                              successful_run("in.font", "out.font", FontType::FONT_LINEAR, 1, 0));
    // An empty font takes 20 bytes: 12 of header, 4 for the single offset entry and 4 for the
    // empty code tree.
    EXPECT_EQ(read_file(ws.dir.file("out.font")).size(), 20u);
    EXPECT_EQ(result.terminal_echo, "") << "keys must not be echoed";
    EXPECT_TRUE(is_cooked(result.terminal_after));
}

TEST(ReplaceQuestion, NLeavesTheExistingFileAsItWas) {
    Workspace ws;
    const ToolResult result = run_tool(at_terminal(ws.run(), "n"));
    EXPECT_EQ(result.exit_status, 1);
    // rfind with position 0 can only match at the very start, so this is a prefix test: nothing
    // may be printed ahead of the question.
    EXPECT_EQ(result.out.rfind(QUESTION + "N\n\nAbort!\n", 0), 0u) << result.out;
    EXPECT_TRUE(ends_with_report(result.out, "Abort!"));
    EXPECT_EQ(read_file(ws.dir.file("out.font")), OLD_OUTPUT);
    EXPECT_EQ(ws.dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
    EXPECT_TRUE(is_cooked(result.terminal_after));
}

TEST(ReplaceQuestion, KeysComeFromTheTerminalNotStandardInput) {
    Workspace ws;
    ToolRun run = at_terminal(ws.run(), "N");
    // The two sources disagree on purpose: were standard input read, the y would replace the file
    // and the run would end with status 0.
    run.stdin_text = "y";
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_file(ws.dir.file("out.font")), OLD_OUTPUT);
}

TEST(ReplaceQuestion, CtrlCRestoresTheTerminal) {
    Workspace ws;
    const ToolResult result = run_tool(at_terminal(ws.run(), "\x03"));
    // The run has to die of the signal itself; an ordinary exit with an error status would not
    // pass.
    EXPECT_EQ(result.term_signal, SIGINT);
    EXPECT_TRUE(is_cooked(result.terminal_after));
    EXPECT_EQ(read_file(ws.dir.file("out.font")), OLD_OUTPUT);
    EXPECT_EQ(ws.dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
}

TEST(ReplaceQuestion, WithoutATerminalKeysComeFromStandardInput) {
    struct Case {
        std::string keys;
        int status;
        std::string echo;
    };
    // In "abY" the first two keys are skipped and the Y counts. "q" is no answer either, so the
    // input ends without one, and that is taken as N, just as with no input at all.
    for (const Case& c : {Case{"abY", 0, "Y\n"}, Case{"q", 1, "N\n"}, Case{"", 1, "N\n"}}) {
        Workspace ws;
        ToolRun run = ws.run();
        run.stdin_text = c.keys;
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, c.status) << c.keys;
        EXPECT_EQ(result.out.rfind(QUESTION + c.echo, 0), 0u) << result.out;
    }
}

TEST(ReplaceQuestion, NotAskedWhenTheOutputIsAbsent) {
    TempDir dir;
    write_file(dir.file("in.font"), empty_font());
    ToolRun run;
    run.args = {"in.font", "new.font"};
    run.cwd = dir.path().string();
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 0);
    // The whole console is compared, so a question printed anywhere would fail the test.
    EXPECT_EQ(result.out, successful_run("in.font", "new.font", FontType::FONT_LINEAR, 1, 0));
}

TEST(ReplaceQuestion, AskedForAnOutputThatCannotBeRead) {
    Workspace ws;
    // With no permission bits left, an attempt to open the file fails for users other than root,
    // yet the file exists and must still be asked about.
    chmod(ws.dir.file("out.font").c_str(), 0);
    ToolRun run = ws.run();
    run.stdin_text = "n";
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.out.rfind(QUESTION + "N\n", 0), 0u) << result.out;
}

TEST(OutputSafety, ReplacedFileKeepsItsPermissionBits) {
    Workspace ws;
    chmod(ws.dir.file("out.font").c_str(), 0640);
    ToolRun run = ws.run();
    run.stdin_text = "y";
    ASSERT_EQ(run_tool(run).exit_status, 0);
    struct stat info {};
    ASSERT_EQ(stat(ws.dir.file("out.font").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A file newly
    // made under the common umask 022 would have 0644, not 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(OutputSafety, SymbolicLinkReplacesTheFileItPointsTo) {
    Workspace ws;
    std::filesystem::create_symlink("out.font", ws.dir.path() / "link.font");
    ToolRun run = ws.run();
    run.args = {"in.font", "link.font"};
    run.stdin_text = "y";
    ASSERT_EQ(run_tool(run).exit_status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(ws.dir.path() / "link.font"));
    EXPECT_EQ(read_file(ws.dir.file("out.font")).size(), 20u);
}

TEST(OutputSafety, ChainsOfLinksAndDanglingLinksReachTheirTarget) {
    Workspace ws;
    const auto& dir = ws.dir.path();
    std::filesystem::create_symlink("link.font", dir / "chain.font");
    std::filesystem::create_symlink("out.font", dir / "link.font");
    std::filesystem::create_directory(dir / "sub");
    // The target is relative to the link's own directory, so from sub it names new.font beside
    // in.font; resolved against the working directory it would land outside the workspace.
    std::filesystem::create_symlink("../new.font", dir / "sub" / "dangling.font");
    for (const std::string output : {"chain.font", "sub/dangling.font"}) {
        ToolRun run = ws.run();
        run.args = {"in.font", output};
        run.stdin_text = "y";
        EXPECT_EQ(run_tool(run).exit_status, 0) << output;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / output));
    }
    EXPECT_EQ(read_file(ws.dir.file("out.font")).size(), 20u);
    EXPECT_EQ(read_file(ws.dir.file("new.font")).size(), 20u);
}

TEST(OutputSafety, InputAndOutputMayBeTheSameFile) {
    Workspace ws;
    ToolRun run = ws.run();
    run.args = {"in.font", "in.font"};
    run.stdin_text = "y";
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 0) << result.out;
    // Bytes 8 and 10 are the low bytes of width and height; both high bytes are zero, so one swap
    // turns the whole grid.
    Bytes turned = empty_font();
    std::swap(turned[8], turned[10]); // grid 10 x 20 becomes 20 x 10
    EXPECT_EQ(read_file(ws.dir.file("in.font")), turned);
}

TEST(OutputSafety, FailedWriteLeavesTheExistingOutputIntact) {
    Workspace ws;
    ToolRun run = ws.run();
    run.stdin_text = "y";
    // Ten bytes do not even hold the 12-byte header, so the 20-byte font cannot be written in
    // full.
    run.file_size_limit = 10;
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(ends_with_report(result.out, "Cannot write output file!")) << result.out;
    EXPECT_EQ(read_file(ws.dir.file("out.font")), OLD_OUTPUT);
    EXPECT_EQ(ws.dir.entries(), (std::vector<std::string>{"in.font", "out.font"}));
}

TEST(OutputSafety, OutputThatCannotBeCreated) {
    // The first name lies in a directory that does not exist, the second is itself a directory.
    for (const std::string output : {"missing-dir/out.font", "sub"}) {
        TempDir dir;
        write_file(dir.file("in.font"), empty_font());
        std::filesystem::create_directory(dir.path() / "sub");
        ToolRun run;
        run.args = {"in.font", output};
        run.cwd = dir.path().string();
        run.stdin_text = "y";
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(ends_with_report(result.out, "Cannot open output file!")) << result.out;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.font", "sub"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
    }
}

} // namespace
} // namespace quilmar::test
