// What the tool's console output is expected to hold.
#pragma once

#include <string>

#include "format/font_file.hpp"

namespace quilmar::test {

// True when `out` ends with the fatal report of `message` from `module`,
// with whatever source line raised it.
bool ends_with_report(const std::string& out, const std::string& message,
                      const std::string& module = "QUILMAR");

// The three summary lines for the two names and the font type.
std::string summary(const std::string& input_name, const std::string& output_name,
                    FontType font_type);

// "%4d" and four backspaces for each code from first to last.
std::string progress(int first, int last);

// The whole console of a successful run without prompts or question.
std::string successful_run(const std::string& input_name, const std::string& output_name,
                           FontType font_type, int first_char, int last_char,
                           bool checksum_warning = false);

} // namespace quilmar::test
