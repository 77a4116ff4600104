// When a system call fails on a named file, quilmar's report on standard
// output stays exactly as it always was, and one more line on standard
// error names the file and the system's reason. Reports without such a
// cause (a damaged font, the end of the input) add nothing there.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"

namespace quilmar::test {
namespace {

struct ReasonCase {
    const char* what;
    std::vector<std::string> args;
    const char* report;
    std::string reason; // the whole standard error; empty for none
    long file_size_limit = -1;
};

TEST(FailureReasons, NameTheFileAndTheSystemsReasonOnStandardError) {
    TempDir dir;
    write_file(dir.file("in.qfont"), empty_font());
    write_file(dir.file("short.qfont"), {0xFF, 0xFF, 0xFF, 0xFE, 65});
    write_file(dir.file("big.qfont"), zigzag_font(200));
    write_file(dir.file("text.qfont"), {'t', 'e', 'x', 't', '\n'});
    std::filesystem::create_directory(dir.file("folder"));
    const ReasonCase cases[] = {
        {"a missing input",
         {"missing.qfont", "out.qfont"},
         "Cannot open input file",
         "quilmar: missing.qfont: No such file or directory\n"},
        {"a directory as input",
         {"folder", "out.qfont"},
         "Cannot open input file",
         "quilmar: folder: Is a directory\n"},
        {"an output in a missing directory",
         {"in.qfont", "nowhere/out.qfont"},
         "Cannot open output file!",
         "quilmar: nowhere/out.qfont: No such file or directory\n"},
        {"a name with a terminal escape, shown escaped",
         {"in.qfont", "no\x1b[1m/out.qfont"},
         "Cannot open output file!",
         "quilmar: no\\x1b[1m/out.qfont: No such file or directory\n"},
        {"an output name ending in a slash",
         {"in.qfont", "out.qfont/"},
         "Cannot open output file!",
         "quilmar: out.qfont/: Is a directory\n"},
        {"a full device as output",
         {"in.qfont", "/dev/full"},
         "Cannot write output file!",
         "quilmar: /dev/full: No space left on device\n"},
        {"a file-size limit",
         {"big.qfont", "out.qfont"},
         "Cannot write output file!",
         "quilmar: out.qfont: File too large\n",
         64},
        {"an input that ends early: no system reason",
         {"short.qfont", "out.qfont"},
         "Unexpected end of input file",
         ""},
        {"no font at all: no system reason", {"text.qfont", "out.qfont"}, "Invalid font type.", ""},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run;
        run.args = c.args;
        run.cwd = dir.path().string();
        run.file_size_limit = c.file_size_limit;
        // The device exists: the replace question is answered with Y.
        run.stdin_text = "Y";
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(ends_with_report(result.out, c.report)) << result.out;
        EXPECT_EQ(result.err, c.reason);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.qfont")));
    }
}

// The output's frame, the offset table's place included, is written at
// start-up: an output that cannot take it fails there, after the summary
// and before the scanning pass shows a single glyph.
TEST(FailureReasons, AnOutputTooSmallForTheOffsetTableFailsBeforeTheScanning) {
    TempDir dir;
    // A table of 32 KB, more than the output's buffer holds.
    write_file(dir.file("in.qfont"), zigzag_font(8000, 1));
    ToolRun run;
    run.args = {"in.qfont", "out.qfont"};
    run.cwd = dir.path().string();
    run.file_size_limit = 16384;
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(ends_with_report(result.out, "Cannot write output file!")) << result.out;
    EXPECT_EQ(result.out.find("Scanning character no: "), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "quilmar: out.qfont: File too large\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.qfont"}));
}

TEST(FailureReasons, AnUnreadableInputSaysPermissionDenied) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    TempDir dir;
    write_file(dir.file("in.qfont"), empty_font());
    std::filesystem::permissions(dir.file("in.qfont"), std::filesystem::perms::none);
    ToolRun run;
    run.args = {"in.qfont", "out.qfont"};
    run.cwd = dir.path().string();
    const ToolResult result = run_tool(run);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(ends_with_report(result.out, "Cannot open input file")) << result.out;
    EXPECT_EQ(result.err, "quilmar: in.qfont: Permission denied\n");
}

} // namespace
} // namespace quilmar::test
