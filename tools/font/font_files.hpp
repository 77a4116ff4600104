// Reading a command's input and writing its output. Problems are reported
// on standard error, naming the file as toolkit::shown_name shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quilmar::font {

using Bytes = std::vector<uint8_t>;

// The whole file, or nothing after a report.
std::optional<Bytes> read_whole_file(const std::string& name);

// Through a temporary file beside `name` that replaces it only once
// complete, as the conversion writes its fonts; false after a report, with
// an existing file left as it was.
bool write_whole_file(const std::string& name, const Bytes& bytes);

// Whether `output` is the very file of one of `inputs` (the same device and
// inode, links followed), which no command writes over; reported, then
// true. An output that does not exist yet is none of them.
bool writes_over_an_input(const std::string& output, const std::vector<std::string>& inputs);

// "quilmar-font: " and the text, on standard error.
void report_problem(const std::string& text);

} // namespace quilmar::font
