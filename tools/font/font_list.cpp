/*
 * Holds commands with several FONT names to one reading of standard input, and prints their JSON.
 */
#include "font/font_list.hpp"

#include <algorithm>
#include <iostream>

#include <CLI/CLI.hpp>

#include "font/font_files.hpp"

namespace quilmar::font {

void expect_standard_input_once(const std::vector<std::string>& font_names) {
    if (std::count(font_names.begin(), font_names.end(), STANDARD_STREAM) > 1) {
        throw CLI::ValidationError("FONT", "standard input (-) can be read only once");
    }
}

void print_json_results(const std::vector<std::string>& font_names,
                        const std::vector<nlohmann::ordered_json>& objects) {
    // The one font gave no object, so front() would read an empty vector.
    if (font_names.size() == 1 && objects.empty()) {
        return;
    }
    // Names decide, not objects: two names with one readable font still give an array of one.
    const nlohmann::ordered_json results =
        font_names.size() == 1 ? objects.front() : nlohmann::ordered_json(objects);
    std::cout << results.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

} // namespace quilmar::font
