// quilmar [IN [OUT]]: turns every glyph of the font IN a quarter turn and
// writes the result to OUT. Exit status 0 after a complete output, 1 after
// any fatal report.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/conversion.hpp"
#include "driver/interrupt_cleanup.hpp"
#include "format/fatal_error.hpp"

int main(int argc, char** argv) {
    quilmar::install_interrupt_cleanup();
    try {
        quilmar::run_conversion(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const quilmar::FatalError& error) {
        std::fputs(quilmar::fatal_report(error).c_str(), stdout);
        std::fflush(stdout);
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
