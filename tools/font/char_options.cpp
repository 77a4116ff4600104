/*
 * Turns the toolkit's character range parsers into CLI11 validators, which refuse an argument
 * whenever the parser's error text is not empty.
 */
#include "font/char_options.hpp"

#include "toolkit/char_range.hpp"

namespace quilmar::font {

CLI::Validator char_ranges_check() {
    return CLI::Validator([](std::string& text) { return toolkit::parse_char_ranges(text).error; },
                          "");
}

CLI::Validator one_char_range_check() {
    return CLI::Validator(
        [](std::string& text) { return toolkit::parse_one_char_range(text).error; }, "");
}

} // namespace quilmar::font
