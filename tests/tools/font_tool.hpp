// Runs quilmar-font as a user would, and finds the project's sample fonts.
#pragma once

#include <string>
#include <vector>

#include "support/run_tool.hpp"

namespace quilmar::test {

inline ToolResult font_tool(std::vector<std::string> args) {
    ToolRun run;
    run.program = FONT_TOOL_EXE;
    run.args = std::move(args);
    return run_tool(run);
}

inline std::string sample_font(const std::string& name) {
    return std::string(QUILMAR_SOURCE_DIR) + "/samples/" + name + ".qfont";
}

inline const char* const SAMPLE_NAMES[] = {"digits-linear", "digits-bezier", "digits-scrambled"};

} // namespace quilmar::test
