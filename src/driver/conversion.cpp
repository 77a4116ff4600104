#include "driver/conversion.hpp"

#include <memory>

#include "driver/completion.hpp"
#include "driver/run_state.hpp"
#include "driver/scanning_pass.hpp"
#include "driver/startup.hpp"
#include "driver/writing_pass.hpp"

namespace quilmar {

void run_conversion(const std::vector<std::string>& args) {
    auto state = std::make_unique<RunState>();
    start_up(*state, args);
    run_scanning_pass(*state);
    run_writing_pass(*state);
    complete_output(*state);
}

} // namespace quilmar
