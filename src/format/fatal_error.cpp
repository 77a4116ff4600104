#include "format/fatal_error.hpp"

namespace quilmar {

void fatal_error(const char* message, const char* module, int line) {
    throw FatalError(message, module, line);
}

void print_fatal_report(std::FILE* console, const FatalError& error) {
    std::fprintf(console, "\n%s\nFile=\"%s\", Line=%d\n", error.message, error.module, error.line);
}

} // namespace quilmar
