#include "font/before_main.hpp"

#include <exception>
#include <unistd.h>

namespace quilmar::font {
namespace {

// Nothing here may allocate: the memory has run out.
[[noreturn]] void out_of_memory_before_main() {
    constexpr char MESSAGE[] = "quilmar-font: out of memory\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, MESSAGE, sizeof MESSAGE - 1);
    _exit(1);
}

struct TerminateBeforeMain {
    std::terminate_handler usual = std::set_terminate(out_of_memory_before_main);
};

// Made before every global of the default priority, in any file.
__attribute__((init_priority(101))) TerminateBeforeMain terminate_before_main;

} // namespace

void main_has_begun() {
    std::set_terminate(terminate_before_main.usual);
}

} // namespace quilmar::font
