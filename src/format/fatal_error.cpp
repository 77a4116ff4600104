#include "format/fatal_error.hpp"

namespace quilmar {

void fatal_error(const char* message, const char* module, int line) {
    throw FatalError(message, module, line);
}

std::string fatal_report(const FatalError& error) {
    std::string report = "\n";
    report += error.message;
    report += "\nFile=\"";
    report += error.module;
    report += "\", Line=";
    report += std::to_string(error.line);
    report += "\n";
    return report;
}

} // namespace quilmar
