/*
 * Composes the console text that tests expect, and matches the fatal report at its end. A
 * successful run is strung together from the summary, one progress run for scanning, another for
 * processing, the closing line and, if asked for, the checksum warning.
 */
#include "support/console_text.hpp"

#include <cstdio>
#include <regex>

namespace quilmar::test {

bool ends_with_report(const std::string& out, const std::string& message,
                      const std::string& module) {
    // Message and module enter the pattern unescaped, so a character such as a dot or bracket in
    // them acts as regex syntax.
    const std::regex report("\n" + message + "\nFile=\"" + module + "\", Line=[1-9][0-9]*\n$");
    return std::regex_search(out, report);
}

std::string summary(const std::string& input_name, const std::string& output_name,
                    FontType font_type) {
    // The plural's s is appended below, so "linear function" comes out as "linear functions".
    const std::string type = font_type == FontType::FONT_LINEAR
                                 ? "outline description using linear function"
                                 : "outline description using cubic Bezier polynomial";
    return "\nInput  font name:\t" + input_name + "\nOutput font name:\t" + output_name +
           "\nFont type:\t\t" + type + "s\n\n";
}

std::string progress(int first, int last) {
    std::string text;
    for (int c = first; c <= last; ++c) {
        // Sixteen bytes just hold the longest int, 11 characters with its sign, plus four
        // backspaces and the terminator.
        char item[16];
        std::snprintf(item, sizeof item, "%4d\b\b\b\b", c);
        text += item;
    }
    return text;
}

std::string successful_run(const std::string& input_name, const std::string& output_name,
                           FontType font_type, int first_char, int last_char,
                           bool checksum_warning) {
    std::string out = summary(input_name, output_name, font_type);
    out += "Scanning character no: " + progress(first_char, last_char);
    out += "\rProcessing character no: " + progress(first_char, last_char);
    out += "\rFile \"" + output_name + "\" successfully generated.           \n";
    if (checksum_warning) {
        out += "\nWarning : check-sums do not agree !\n";
    }
    return out;
}

} // namespace quilmar::test
