// Commands that take several fonts (info, check): one result for each, in
// the order given, and in JSON one object for one font, an array of them
// for several.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quilmar::font {

// How the JSON results are shaped, for help texts.
inline constexpr const char* JSON_RESULTS_NOTE =
    "one font gives one object, several an array of them in the order given, without\n"
    "those that cannot be read (each named on standard error).\n";

// Throws CLI::ValidationError when "-" (standard input) is named twice.
void expect_standard_input_once(const std::vector<std::string>& font_names);

// The objects on standard output: the one object when one font was named,
// else an array. A file name need not be UTF-8, JSON text must be: each
// byte that is not part of a UTF-8 character is given as U+FFFD.
void print_json_results(const std::vector<std::string>& font_names,
                        const std::vector<nlohmann::ordered_json>& objects);

} // namespace quilmar::font
