// The console dialogue: every text the tool shows, the two name prompts
// and the replace question. All output goes to standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "format/font_file.hpp"

namespace quilmar {

inline constexpr const char* INPUT_NAME_PROMPT = "Input  font name ? ";
inline constexpr const char* OUTPUT_NAME_PROMPT = "Output font name ? ";
inline constexpr const char* SCANNING_TITLE = "Scanning character no: ";
inline constexpr const char* PROCESSING_TITLE = "\rProcessing character no: ";
inline constexpr const char* CHECKSUM_WARNING = "\nWarning : check-sums do not agree !\n";

// Allocates nothing, so that what is printed after the commit cannot fail
// for want of memory.
void print(std::string_view text);
void flush_console();

// The console did not take everything printed to it. There is nowhere to
// show a report then: the run ends with status 1 and nothing more.
struct ConsoleFailure : std::exception {
    const char* what() const noexcept override { return "the console cannot be written"; }
};

// Flushes the console and throws ConsoleFailure if anything printed so far
// was lost.
void flush_console_before_commit();

// Prints the prompt and returns one line of standard input without its line
// end; end of input gives an empty name. A name ends at a NUL byte, as the
// system sees it, and the rest of the line is dropped.
std::string prompt_for_name(const char* prompt);

// Asks whether the existing output may be replaced and echoes the answer;
// true for "Y".
bool ask_to_replace(const std::string& output_name);

void print_summary(const std::string& input_name, const std::string& output_name,
                   FontType font_type);

// The character code in four columns, then the cursor back over them, into
// `text`, which has room for PROGRESS_TEXT_MAX bytes; returns their count.
inline constexpr size_t PROGRESS_TEXT_MAX = 16;
inline constexpr size_t PROGRESS_COLUMNS = 4;
size_t progress_text(int32_t char_code, char* text);

void print_success(const std::string& output_name);

} // namespace quilmar
