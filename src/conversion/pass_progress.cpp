#include "conversion/pass_progress.hpp"

#include "conversion/console.hpp"

namespace quilmar {

void ConsoleProgress::begin_pass(const char* title) {
    print(title);
}

void ConsoleProgress::at_glyph(int32_t char_code) {
    print_progress(char_code);
}

} // namespace quilmar
