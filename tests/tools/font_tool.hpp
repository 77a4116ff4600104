// Runs quilmar-font as a user would, and finds the project's sample fonts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"

namespace quilmar::test {

// Any program, such as quilmar or a renderer to compare pictures with.
inline ToolResult run_program(const std::string& program, std::vector<std::string> args) {
    ToolRun run;
    run.program = program;
    run.args = std::move(args);
    return run_tool(run);
}

inline ToolResult font_tool(std::vector<std::string> args) {
    return run_program(FONT_TOOL_EXE, std::move(args));
}

// With `dir` as the working directory, so that names relative land there.
inline ToolResult font_tool_in(const TempDir& dir, std::vector<std::string> args) {
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = std::move(args);
    run.cwd = dir.path().string();
    return run_tool(run);
}

// Bad usage: status 2, nothing on standard output, a message on standard
// error that says `said`, and no file left in `dir`.
inline void expect_bad_usage(const ToolResult& result, const std::string& said,
                             const TempDir& dir) {
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

inline std::string sample_font(const std::string& name) {
    return std::string(QUILMAR_SOURCE_DIR) + "/samples/" + name + ".qfont";
}

inline const char* const SAMPLE_NAMES[] = {"digits-linear", "digits-bezier", "digits-scrambled"};

} // namespace quilmar::test
