// Every quilmar-font command under real limits on memory: each run either
// gives what it gives without a limit, byte for byte, or ends with status 1
// and a "quilmar-font: " message, with nothing written: never an abort,
// never a temporary file left behind.
#include <gtest/gtest.h>

#include <csignal>

#include "support/run_tool.hpp"
#include "support/scarce_limits.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"
#include "tools/font_tool.hpp"

namespace quilmar::test {
namespace {

const std::string TRUETYPE_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Outcome {
    ToolResult result;
    std::vector<std::string> files;           // in the output's directory afterwards
    std::vector<std::vector<uint8_t>> output; // their bytes
};

// The command runs in an empty directory, where it writes its outputs;
// its inputs lie elsewhere.
Outcome run_command(const std::vector<std::string>& args, long address_space_limit,
                    long stack_limit = -1) {
    TempDir dir;
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = args;
    run.cwd = dir.path().string();
    run.address_space_limit = address_space_limit;
    run.stack_limit = stack_limit;
    Outcome outcome{run_tool(run), dir.entries(), {}};
    for (const std::string& name : outcome.files) {
        outcome.output.push_back(read_file(dir.file(name)));
    }
    return outcome;
}

// From the least memory quilmar-font starts in up to room for the threads
// of a turn, over small steps where each command's own allocations
// begin to fit.
constexpr long TOOL_STEPS[] = {0,       256 * 1024, MIB / 2,  MIB,      2 * MIB,  3 * MIB,  4 * MIB,
                               6 * MIB, 8 * MIB,    12 * MIB, 24 * MIB, 72 * MIB, 136 * MIB};

// Every command once, each of its outputs in the working directory.
std::vector<std::vector<std::string>> every_command(const TempDir& inputs) {
    // Enough glyph data for a thread on each of many processors.
    write_file(inputs.file("large.qfont"), zigzag_font(3000));
    const std::string bezier = sample_font("digits-bezier");
    const std::string text = std::string(QUILMAR_SOURCE_DIR) + "/samples/digits-bezier.qtext";
    return {
        {"info", bezier},
        {"show", bezier},
        {"check", bezier},
        {"decompile", bezier, "-o", "out.qtext"},
        {"compile", text, "-o", "out.qfont"},
        {"rotate", bezier, "out.qfont"},
        {"rotate", "--turns", "3", inputs.file("large.qfont"), "out.qfont"},
        {"import", TRUETYPE_SOURCE, "out.qfont", "--type", "bezier"},
        {"render", bezier, "-o", "out.png"},
        {"render", bezier, "-o", "out.svg"},
    };
}

TEST(ScarceResources, EveryCommandGivesItsResultOrSaysMemoryRanOut) {
    if (UNDER_ADDRESS_SANITIZER) {
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
    }
    TempDir inputs;
    const std::vector<std::vector<std::string>> commands = every_command(inputs);
    const long least = least_address_space_to_start(FONT_TOOL_EXE);
    ASSERT_GT(least, 0) << "quilmar-font --version did not start under any limit tried";
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const Outcome unlimited = run_command(args, -1);
        ASSERT_EQ(unlimited.result.exit_status, 0) << unlimited.result.err;
        int succeeded = 0;
        for (const long above : TOOL_STEPS) {
            SCOPED_TRACE(std::to_string(least + above) + " bytes of address space");
            const Outcome limited = run_command(args, least + above);
            const ToolResult& result = limited.result;
            EXPECT_NE(result.term_signal, SIGABRT) << result.err;
            if (result.exit_status == 0) {
                ++succeeded;
                EXPECT_EQ(result.out, unlimited.result.out);
                EXPECT_EQ(result.err, unlimited.result.err);
                EXPECT_EQ(limited.files, unlimited.files);
                EXPECT_EQ(limited.output, unlimited.output);
            } else {
                EXPECT_EQ(result.exit_status, 1) << result.err;
                EXPECT_EQ(result.err.rfind("quilmar-font: ", 0), 0u) << result.err;
                EXPECT_EQ(limited.files, std::vector<std::string>{});
            }
        }
        EXPECT_GT(succeeded, 0);
    }
}

// With a thread's stack as large as the whole address space no thread
// starts: the fonts are turned by the calling thread alone.
TEST(ScarceResources, EveryCommandGivesItsResultWithoutThreads) {
    TempDir inputs;
    for (const std::vector<std::string>& args : every_command(inputs)) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const Outcome unlimited = run_command(args, -1);
        const Outcome alone = run_command(args, -1, THREAD_STACK_BEYOND_ADDRESS_SPACE);
        EXPECT_EQ(alone.result.exit_status, 0) << alone.result.err;
        EXPECT_EQ(alone.result.out, unlimited.result.out);
        EXPECT_EQ(alone.result.err, unlimited.result.err);
        EXPECT_EQ(alone.output, unlimited.output);
    }
}

// Below the least it starts in, the program is either not loaded at all
// (the system's loader says so, with status 127) or runs out while its
// globals are made, before main: that too is a message and status 1.
TEST(ScarceResources, MemoryThatRunsOutBeforeMainIsReported) {
    if (UNDER_ADDRESS_SANITIZER) {
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
    }
    const long least = least_address_space_to_start(FONT_TOOL_EXE);
    ASSERT_GT(least, 0) << "quilmar-font --version did not start under any limit tried";
    constexpr long STEP = 8 * 1024;
    int reported = 0;
    for (long limit = least - 64 * STEP; limit < least; limit += STEP) {
        SCOPED_TRACE(std::to_string(limit) + " bytes of address space");
        ToolRun run;
        run.program = FONT_TOOL_EXE;
        run.args = {"--version"};
        run.address_space_limit = limit;
        const ToolResult result = run_tool(run);
        EXPECT_NE(result.term_signal, SIGABRT) << result.err;
        if (result.exit_status != 127 && result.exit_status != 0) {
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.err, "quilmar-font: out of memory\n");
            ++reported;
        }
    }
    // The globals need more than a page of heap: some limit falls between.
    EXPECT_GT(reported, 0);
}

} // namespace
} // namespace quilmar::test
