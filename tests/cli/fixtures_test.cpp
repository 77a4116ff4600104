// Fonts that once showed a fault (tests/fixtures/README.md says which).
#include <gtest/gtest.h>

#include "support/console_text.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"

namespace quilmar::test {
namespace {

// One refused font: its name under tests/fixtures and the report that must end standard output.
struct Fixture {
    const char* file;
    const char* report;
};

TEST(Fixtures, AreRefusedWithoutLeavingAnOutput) {
    const Fixture fixtures[] = {
        {"linear-point-outside-grid.qfont", "Error in the input data!"},
        {"scrambled-step-of-whole-grid.qfont", "Error in the input data!"},
        {"scrambled-polygon-onto-origin.qfont", "Error in the input data!"},
    };
    for (const Fixture& fixture : fixtures) {
        TempDir dir;
        ToolRun run;
        // The font is read where it lies, not copied into the new directory, so whatever is found
        // there after the run came from the tool.
        run.args = {std::string(QUILMAR_SOURCE_DIR) + "/tests/fixtures/" + fixture.file,
                    dir.file("out.qfont")};
        const ToolResult result = run_tool(run);
        EXPECT_EQ(result.exit_status, 1) << fixture.file;
        EXPECT_TRUE(ends_with_report(result.out, fixture.report)) << fixture.file << result.out;
        // An empty listing rules out a leftover temporary file too, not just out.qfont.
        EXPECT_TRUE(dir.entries().empty()) << fixture.file;
    }
}

} // namespace
} // namespace quilmar::test
