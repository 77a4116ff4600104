/*
 * Tries rising address space limits, from 1 MiB up to and including 256 MiB, and stops at the
 * first under which the program exits with 0.
 */
#include "support/scarce_limits.hpp"

#include "support/run_tool.hpp"

namespace quilmar::test {

long least_address_space_to_start(const std::string& program) {
    constexpr long STEP = 256 * 1024;
    for (long limit = 4 * STEP; limit <= 256 * MIB; limit += STEP) {
        ToolRun run;
        run.program = program;
        run.args = {"--version"};
        run.address_space_limit = limit;
        if (run_tool(run).exit_status == 0) {
            return limit;
        }
    }
    return 0;
}

} // namespace quilmar::test
