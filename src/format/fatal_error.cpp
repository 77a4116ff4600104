#include "format/fatal_error.hpp"

#include <cstring>

namespace quilmar {

void fatal_error(const char* message, const char* module, int line) {
    throw FatalError(message, module, line);
}

void fatal_file_error(const char* message, const char* module, int line, const std::string& name,
                      int system_error) {
    FatalError error(message, module, line);
    error.system_error = system_error;
    if (system_error != 0) {
        error.file = name;
    }
    throw error;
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

std::string fatal_reason(const FatalError& error, const char* program) {
    if (error.system_error == 0 || error.file.empty()) {
        return {};
    }
    return std::string(program) + ": " + error.file + ": " + std::strerror(error.system_error) +
           "\n";
}

std::string message_with_reason(const FatalError& error) {
    std::string text = error.message;
    if (error.system_error != 0) {
        text += std::string(" (") + std::strerror(error.system_error) + ")";
    }
    return text;
}

} // namespace quilmar
