/*
 * Makes a file name out of a user's name that differs, even when case is ignored, from those
 * already in the taken set. Characters are replaced first, then the name is cut to leave room for
 * prefix and suffix, and reserved parts are escaped. If the result is taken, a counter is added.
 * Each result goes into the set in lower case, so files that share a directory need the same set
 * from call to call.
 */
#include "ufo/file_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace quilmar::ufo {
namespace {

constexpr size_t MAX_FILE_NAME_LENGTH = 255;
constexpr size_t COUNTER_DIGITS = 15;

constexpr std::string_view ILLEGAL_CHARACTERS = "\"*+/:<>?[\\]|";

constexpr std::array<std::string_view, 23> RESERVED_NAMES = {
    "con",  "prn",  "aux",  "clock$", "nul",  "com1", "com2", "com3",
    "com4", "com5", "com6", "com7",   "com8", "com9", "lpt1", "lpt2",
    "lpt3", "lpt4", "lpt5", "lpt6",   "lpt7", "lpt8", "lpt9"};

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool is_illegal(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           ILLEGAL_CHARACTERS.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string filtered_characters(const std::string& name, bool has_prefix) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Without a prefix this dot would begin the file name, which hides the file on Unix-like
        // systems.
        if (i == 0 && c == '.' && !has_prefix) {
            out += '_';
        } else if (is_illegal(c)) {
            out += '_';
        } else {
            out += static_cast<char>(c);
            // The added underscore keeps names that differ only in case apart where the file
            // system ignores case: "A" becomes "A_", while "a" stays "a".
            if (std::isupper(c)) {
                out += '_';
            }
        }
    }
    return out;
}

// Puts an underscore before each part between dots that is a reserved word in any case, so
// "a.Con.b" becomes "a._Con.b". Parts that merely contain such a word stay as they are.
std::string with_reserved_parts_escaped(const std::string& name) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t dot = name.find('.', start);
        // For the last part dot is npos, and substr then simply runs to the end of the name.
        const std::string part = name.substr(start, dot - start);
        const std::string lower = lower_case(part);
        if (std::find(RESERVED_NAMES.begin(), RESERVED_NAMES.end(), lower) !=
            RESERVED_NAMES.end()) {
            out += '_';
        }
        out += part;
        if (dot == std::string::npos) {
            return out;
        }
        out += '.';
        start = dot + 1;
    }
}

std::string counter_text(unsigned long counter) {
    std::string digits = std::to_string(counter);
    // Zeros on the left give a fixed width, so the room set aside for the counter is right for
    // each value tried.
    return std::string(COUNTER_DIGITS - digits.size(), '0') + digits;
}

// The first counted form of the name that is not taken yet.
std::string counted_name(std::string name, const TakenFileNames& taken, const std::string& prefix,
                         const std::string& suffix) {
    const size_t fixed = prefix.size() + suffix.size() + COUNTER_DIGITS;
    // Cuts only the name, so that prefix, counter and suffix stay whole: with no prefix and a
    // 5-byte suffix, 255 - 20 = 235 bytes remain.
    name.resize(std::min(name.size(), MAX_FILE_NAME_LENGTH - fixed));
    for (unsigned long counter = 1;; ++counter) {
        const std::string full = prefix + name + counter_text(counter) + suffix;
        if (taken.count(lower_case(full)) == 0) {
            return full;
        }
    }
}

} // namespace

std::string user_name_to_file_name(const std::string& user_name, TakenFileNames& taken,
                                   const std::string& prefix, const std::string& suffix) {
    if (user_name.empty()) {
        throw std::invalid_argument("an empty name has no file name");
    }
    std::string name = filtered_characters(user_name, !prefix.empty());
    name.resize(std::min(name.size(), MAX_FILE_NAME_LENGTH - prefix.size() - suffix.size()));
    name = with_reserved_parts_escaped(name);
    std::string full = prefix + name + suffix;
    // Lookups use lower case, so names the caller puts into the set must be in lower case too, or
    // a clash goes unnoticed.
    if (taken.count(lower_case(full)) != 0) {
        full = counted_name(name, taken, prefix, suffix);
    }
    taken.insert(lower_case(full));
    return full;
}

} // namespace quilmar::ufo
