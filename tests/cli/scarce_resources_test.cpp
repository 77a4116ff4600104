// Runs under real limits on memory and on threads. A run that meets one
// either goes on with less (fewer threads, fewer batches, no streams kept
// between the passes) and writes exactly the font and the console of a run
// without limits, or ends with "Memory allocation error.", status 1 and no
// file at all in the output's directory: never an abort, never a
// temporary file left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/scarce_limits.hpp"
#include "support/temp_dir.hpp"
#include "support/test_fonts.hpp"

namespace quilmar::test {
namespace {

// About 4 MiB of glyph data: enough for a thread on every processor, for
// batches under way beside each other and for a full budget of kept
// streams, so that each of them meets the limits.
constexpr int GLYPHS = 3000;

struct Conversion {
    ToolResult result;
    std::vector<uint8_t> output;    // when the run succeeded
    std::vector<std::string> files; // in the output's directory afterwards
};

Conversion convert(const TempDir& dir, ToolRun run) {
    std::filesystem::remove(dir.file("out.font"));
    run.args = {"in.font", "out.font"};
    run.cwd = dir.path().string();
    Conversion conversion{run_tool(run), {}, {}};
    if (conversion.result.exit_status == 0) {
        conversion.output = read_file(dir.file("out.font"));
    }
    conversion.files = dir.entries();
    return conversion;
}

class ScarceResources : public testing::Test {
  protected:
    void SetUp() override {
        write_file(dir.file("in.font"), zigzag_font(GLYPHS));
        unlimited = convert(dir, {});
        ASSERT_EQ(unlimited.result.exit_status, 0) << unlimited.result.out;
    }

    // Either the run without limits, byte for byte, or the memory report.
    // Says whether the run succeeded.
    bool expect_same_or_memory_report(const Conversion& limited) {
        const ToolResult& result = limited.result;
        EXPECT_NE(result.term_signal, SIGABRT) << result.err;
        if (result.exit_status == 0) {
            EXPECT_EQ(result.out, unlimited.result.out);
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(limited.output, unlimited.output);
            return true;
        }
        EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
        EXPECT_TRUE(ends_with_report(result.out, "Memory allocation error.")) << result.out;
        EXPECT_EQ(limited.files, std::vector<std::string>{"in.font"});
        return false;
    }

    TempDir dir;
    Conversion unlimited;
};

// From the least memory the program starts in up to room for a thread on
// each of 16 processors: the run fails at the bottom, then runs alone with
// and without kept streams, then with more and more of its threads.
TEST_F(ScarceResources, AddressSpaceLimitsGiveTheSameFontOrTheMemoryReport) {
    if (UNDER_ADDRESS_SANITIZER) {
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
    }
    const long least = least_address_space_to_start(QUILMAR_EXE);
    ASSERT_GT(least, 0) << "quilmar --version did not start under any limit tried";
    int succeeded = 0;
    int reported = 0;
    for (const long above : ADDRESS_SPACE_STEPS) {
        SCOPED_TRACE(std::to_string(least + above) + " bytes of address space");
        ToolRun run;
        run.address_space_limit = least + above;
        (expect_same_or_memory_report(convert(dir, run)) ? succeeded : reported) += 1;
    }
    // Both ends of the range were met, so the steps between were crossed.
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(reported, 0);
}

// A thread's stack as large as the whole address space cannot be had: not
// one of the pool's threads nor the output's syncer starts, and the caller
// does all the work. RLIMIT_NPROC does the same for a user other than
// root, who is exempt from it.
TEST_F(ScarceResources, NoThreadToBeHadGivesTheSameFont) {
    std::vector<ToolRun> runs(1);
    runs[0].stack_limit = THREAD_STACK_BEYOND_ADDRESS_SPACE;
    if (geteuid() != 0) {
        runs.emplace_back().process_limit = 1;
    }
    for (const ToolRun& run : runs) {
        SCOPED_TRACE(run.stack_limit > 0 ? "RLIMIT_STACK" : "RLIMIT_NPROC");
        EXPECT_TRUE(expect_same_or_memory_report(convert(dir, run)));
    }
}

} // namespace
} // namespace quilmar::test
