// The long commands' progress bar: on standard error when it is a terminal
// or with --progress, one line redrawn with \r; nothing at all otherwise.
#include <gtest/gtest.h>

#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

struct LongJob {
    const char* command;
    std::vector<std::string> args; // after the command; DIR/ is the test's directory
    int steps;                     // glyphs the bar counts through
};

// The ten-glyph sample; show passes its glyphs twice (the checksum, then
// the outlines), decompile to standard output too (all must decompile
// before the first line goes out).
std::vector<LongJob> long_jobs() {
    const std::string font = sample_font("digits-linear");
    return {
        {"info", {font}, 10},
        {"show", {font}, 20},
        {"check", {font}, 10},
        {"decompile", {font}, 20},
        {"decompile", {font, "-o", "DIR/digits.txt"}, 10},
        {"compile", {"DIR/text.txt", "-o", "DIR/compiled.qfont"}, 10},
        {"render", {font, "-o", "DIR/sheet.png"}, 10},
        {"export", {font, "DIR/digits.ufo"}, 10},
    };
}

ToolResult run_job(const LongJob& job, const TempDir& dir, bool asked, bool on_terminal) {
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = {job.command};
    for (const std::string& arg : job.args) {
        run.args.push_back(arg.rfind("DIR/", 0) == 0 ? dir.file(arg.substr(4)) : arg);
    }
    if (asked) {
        run.args.push_back("--progress");
    }
    run.with_terminal = on_terminal;
    run.errors_to_terminal = on_terminal;
    return run_tool(run);
}

class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(font_tool({"decompile", sample_font("digits-linear"), "-o", dir.file("text.txt")})
                      .exit_status,
                  0);
    }
    // Removes the outputs of one run, so that the next may write them again.
    void clear_outputs() {
        for (const std::string& name : dir.entries()) {
            if (name != "text.txt") {
                std::filesystem::remove_all(dir.file(name));
            }
        }
    }
    TempDir dir;
};

std::string label(const LongJob& job) {
    return std::string(job.command) + " " + job.args.back();
}

// Asked for, to a pipe: the line is redrawn with \r and ends at its full
// count with a newline; the results are exactly those of a run without it.
TEST_F(Progress, AskedForItIsOneLineOnStandardErrorEndedAtItsFullCount) {
    for (const LongJob& job : long_jobs()) {
        const ToolResult plain = run_job(job, dir, false, false);
        clear_outputs();
        const ToolResult shown = run_job(job, dir, true, false);
        clear_outputs();
        ASSERT_EQ(plain.exit_status, 0) << label(job) << plain.err;
        EXPECT_EQ(shown.exit_status, 0) << label(job);
        EXPECT_EQ(shown.out, plain.out) << label(job);
        const std::string prefix = "\r" + std::string(job.command) + ": ";
        const std::string end =
            std::to_string(job.steps) + "/" + std::to_string(job.steps) + " glyphs 100%\n";
        EXPECT_EQ(shown.err.rfind(prefix, 0), 0u) << label(job) << ": " << shown.err;
        ASSERT_GE(shown.err.size(), end.size()) << label(job);
        EXPECT_EQ(shown.err.substr(shown.err.size() - end.size()), end) << label(job);
        EXPECT_EQ(shown.err.find('\n'), shown.err.size() - 1) << label(job) << ": " << shown.err;
    }
}

// Standard error a pipe and no --progress: not a byte of it.
TEST_F(Progress, NotAskedForAndNoTerminalNothingIsShown) {
    for (const LongJob& job : long_jobs()) {
        const ToolResult result = run_job(job, dir, false, false);
        clear_outputs();
        EXPECT_EQ(result.exit_status, 0) << label(job);
        EXPECT_EQ(result.err, "") << label(job);
    }
}

// On a terminal the bar is drawn unasked and cleared at the end: the
// line's last drawing is blanked out and the cursor left at its start.
TEST_F(Progress, OnATerminalTheBarIsDrawnAndClearedAtTheEnd) {
    for (const LongJob& job : long_jobs()) {
        const ToolResult result = run_job(job, dir, false, true);
        clear_outputs();
        EXPECT_EQ(result.exit_status, 0) << label(job);
        const std::string& shown = result.terminal_echo;
        const std::string prefix = "\r" + std::string(job.command) + ": ";
        EXPECT_EQ(shown.rfind(prefix, 0), 0u) << label(job) << ": " << shown;
        const size_t last_drawing = shown.rfind(prefix);
        const size_t blank = shown.find('\r', last_drawing + 1);
        ASSERT_NE(blank, std::string::npos) << label(job) << ": " << shown;
        const std::string clearing = shown.substr(blank);
        EXPECT_EQ(clearing, "\r" + std::string(blank - last_drawing - 1, ' ') + "\r")
            << label(job) << ": " << shown;
        EXPECT_EQ(shown.find('\n'), std::string::npos) << label(job);
    }
}

} // namespace
} // namespace quilmar::test
