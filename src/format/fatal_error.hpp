// The one way an unrecoverable condition ends a run.
//
// fatal_error() throws a FatalError; the owners of open files and of the
// temporary output clean up while the exception unwinds, and main() prints
// the report and picks the exit status. Every module raises its conditions
// through this routine, so it lives at the bottom of the module graph.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace quilmar {

// Module names shown in a fatal report.
inline constexpr const char* QUILMAR = "QUILMAR";
inline constexpr const char* HUFFMAN = "HUFFMAN";

struct FatalError : std::exception {
    const char* message;
    const char* module;
    int line;
    // Where a system call failed on a named file: the name and the errno
    // value it gave, 0 when the report has no such cause.
    std::string file;
    int system_error = 0;

    FatalError(const char* message_text, const char* module_name, int source_line)
        : message(message_text), module(module_name), line(source_line) {}
    FatalError(const char* message_text, const char* module_name, int source_line,
               std::string file_name, int error_number) noexcept
        : message(message_text), module(module_name), line(source_line), file(std::move(file_name)),
          system_error(error_number) {}
    const char* what() const noexcept override { return message; }
};

// Ends the run: message and module come from fatal_messages.hpp, line is the
// raising call's __LINE__.
[[noreturn]] void fatal_error(const char* message, const char* module, int line);

// The same, for a system call that failed on the file `name` with the
// errno value `system_error` (0 when it gave none).
[[noreturn]] void fatal_file_error(const char* message, const char* module, int line,
                                   const std::string& name, int system_error);

// Prints the report as the console shows it,
// "\n<message>\nFile=\"<module>\", Line=<line>\n", without allocating: it
// also reports that memory ran out.
void print_fatal_report(std::FILE* console, const FatalError& error);

// Prints the system's reason, "<program>: <name>: <reason>\n", when the
// report has one, the name shown as shown_name shows it.
void print_fatal_reason(std::FILE* console, const FatalError& error, const char* program);

// The message, and the system's reason after it in parentheses where there
// is one: for programs that report in one line of their own.
std::string message_with_reason(const FatalError& error);

} // namespace quilmar
