/*
 * Describes a shell run without starting it; sh takes the argument after the command string as $0,
 * so their order matters.
 */
#include "support/shell_run.hpp"

namespace quilmar::test {

ToolRun shell_run(const std::string& cwd, const std::string& command) {
    ToolRun run;
    run.program = "/bin/sh";
    run.args.push_back("-c");
    run.args.push_back(command);
    run.args.push_back(QUILMAR_EXE);
    run.cwd = cwd;
    return run;
}

} // namespace quilmar::test
