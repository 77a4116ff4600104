// Reading a command's input and writing its output. Problems are reported
// on standard error, naming the file as shown_name shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/font_bytes.hpp"
#include "toolkit/text_form.hpp"

namespace quilmar::font {

using Bytes = std::vector<uint8_t>;

// The file opened to be read a piece at a time, or null after a report.
std::shared_ptr<toolkit::FontBytes> open_input(const std::string& name);

// The file opened to be read front to back once, or nothing after a
// report; reading throws ReadError when it fails.
std::optional<toolkit::TextSource> open_text_input(const std::string& name);

// Through a temporary file beside `name` that replaces it only once
// complete, as the conversion writes its fonts; false after a report, with
// an existing file left as it was.
bool write_whole_file(const std::string& name, const Bytes& bytes);

// Whether `output` exists (its name is in the file system, whatever it
// is) and `force` does not allow replacing it; reported, then true.
bool refuses_existing_output(const std::string& output, bool force);

// Whether `output` is the very file of one of `inputs` (the same device and
// inode, links followed), which no command writes over; reported, then
// true. An output that does not exist yet is none of them.
bool writes_over_an_input(const std::string& output, const std::vector<std::string>& inputs);

// Flushes standard output; false after a report when any of what was
// written to it could not be written.
bool standard_output_written();

// "quilmar-font: " and the text, on standard error.
void report_problem(const std::string& text);

} // namespace quilmar::font
