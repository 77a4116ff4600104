#include "format/fatal_error.hpp"

#include <cstring>
#include <new>

#include "format/shown_name.hpp"

namespace quilmar {

void fatal_error(const char* message, const char* module, int line) {
    throw FatalError(message, module, line);
}

void fatal_file_error(const char* message, const char* module, int line, const std::string& name,
                      int system_error) {
    FatalError error(message, module, line);
    if (system_error != 0) {
        // Without room for the name the report goes without its reason.
        try {
            error.file = name;
            error.system_error = system_error;
        } catch (const std::bad_alloc&) {
        }
    }
    throw error;
}

void print_fatal_report(std::FILE* console, const FatalError& error) {
    std::fprintf(console, "\n%s\nFile=\"%s\", Line=%d\n", error.message, error.module, error.line);
}

void print_fatal_reason(std::FILE* console, const FatalError& error, const char* program) {
    if (error.system_error == 0 || error.file.empty()) {
        return;
    }
    // The name as messages show it, which takes memory; without it the
    // report stands alone.
    try {
        std::fprintf(console, "%s: %s: %s\n", program, shown_name(error.file).c_str(),
                     std::strerror(error.system_error));
    } catch (const std::bad_alloc&) {
    }
}

std::string message_with_reason(const FatalError& error) {
    std::string text = error.message;
    if (error.system_error != 0) {
        text += std::string(" (") + std::strerror(error.system_error) + ")";
    }
    return text;
}

} // namespace quilmar
