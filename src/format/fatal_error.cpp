#include "format/fatal_error.hpp"

namespace quilmar {

void fatal_error(const char* message, const char* module, int line) {
    throw FatalError(message, module, line);
}

std::string fatal_report(const FatalError& error) {
    return "\n" + std::string(error.message) + "\nFile=\"" + error.module +
           "\", Line=" + std::to_string(error.line) + "\n";
}

} // namespace quilmar
