// A run of the quilmar executable from a shell command line, for what only
// a shell sets up: closed descriptors, redirections to devices.
#pragma once

#include <string>

#include "support/run_tool.hpp"

namespace quilmar::test {

// `command` runs under /bin/sh in `cwd`, with $0 the quilmar executable.
ToolRun shell_run(const std::string& cwd, const std::string& command);

} // namespace quilmar::test
