// The one way an unrecoverable condition ends a run.
//
// fatal_error() throws a FatalError; the owners of open files and of the
// temporary output clean up while the exception unwinds, and main() prints
// the report and picks the exit status. Every module raises its conditions
// through this routine, so it lives at the bottom of the module graph.
#pragma once

#include <cstdio>
#include <exception>

namespace quilmar {

// Module names shown in a fatal report.
inline constexpr const char* QUILMAR = "QUILMAR";
inline constexpr const char* HUFFMAN = "HUFFMAN";

struct FatalError : std::exception {
    const char* message;
    const char* module;
    int line;

    FatalError(const char* message_text, const char* module_name, int source_line)
        : message(message_text), module(module_name), line(source_line) {}
    const char* what() const noexcept override { return message; }
};

// Ends the run: message and module come from fatal_messages.hpp, line is the
// raising call's __LINE__.
[[noreturn]] void fatal_error(const char* message, const char* module, int line);

// Prints the report as the console shows it,
// "\n<message>\nFile=\"<module>\", Line=<line>\n", without allocating: it
// also reports that memory ran out.
void print_fatal_report(std::FILE* console, const FatalError& error);

} // namespace quilmar
