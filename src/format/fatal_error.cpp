#include "format/fatal_error.hpp"

#include <cstring>
#include <new>

#include "format/shown_name.hpp"

namespace quilmar {

void fatal_error(const char* message, const char* module, int line) {
    throw FatalError(message, module, line);
}

// The exception is made in place from the copied name, so that throwing
// it copies nothing that could fail.
void fatal_file_error(const char* message, const char* module, int line, const std::string& name,
                      int system_error) {
    std::string file;
    if (system_error != 0) {
        // Without room for the name the report goes without its reason.
        try {
            file = name;
        } catch (const std::bad_alloc&) {
            system_error = 0;
        }
    }
    throw FatalError(message, module, line, std::move(file), system_error);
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
