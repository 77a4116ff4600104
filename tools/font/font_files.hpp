// Reading a command's input and writing its output. Problems are reported
// on standard error, naming the file as shown_name shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_file.hpp"

#include "toolkit/font_bytes.hpp"
#include "toolkit/text_form.hpp"

namespace quilmar::font {

using Bytes = std::vector<uint8_t>;

// "-", which names standard input where a command reads one file and
// standard output where it writes one.
inline constexpr const char* STANDARD_STREAM = "-";
bool is_standard_stream(const std::string& name);

// The file opened to be read a piece at a time, or null after a report;
// "-" is standard input, read as a stream.
std::shared_ptr<toolkit::FontBytes> open_input(const std::string& name);

// The file opened to be read front to back once, or nothing after a
// report; reading throws ReadError when it fails. "-" is standard input.
std::optional<toolkit::TextSource> open_text_input(const std::string& name);

// Through a temporary file beside `name` that replaces it only once
// complete, as the conversion writes its fonts; false after a report, with
// an existing file left as it was.
bool write_whole_file(const std::string& name, const Bytes& bytes);

// The same for a file written piece by piece: `fill` writes into the
// output, which is put in place once it returns.
bool write_file_by_parts(const std::string& name, const std::function<void(OutputFile&)>& fill);

// write_whole_file, or for "-" the bytes on standard output, which is no
// file to replace: they are written once complete, and false after a
// report when standard output fails.
bool write_output(const std::string& name, const Bytes& bytes);

// Whether `output` exists (its name is in the file system, whatever it
// is) and `force` does not allow replacing it; reported, then true.
// Standard output ("-") is never refused.
bool refuses_existing_output(const std::string& output, bool force);

// Whether `output` is the very file of one of `inputs` (the same device and
// inode, links followed), which no command writes over; reported, then
// true. An output that does not exist yet is none of them, and standard
// input and output ("-") are no files here.
bool writes_over_an_input(const std::string& output, const std::vector<std::string>& inputs);

// Writes the bytes on standard output; false after a report when they
// cannot all be written.
bool write_standard_output(const uint8_t* bytes, size_t length);

// Flushes standard output; false after a report when any of what was
// written to it could not be written.
bool standard_output_written();

// "quilmar-font: " and the text, on standard error.
void report_problem(const std::string& text);

} // namespace quilmar::font
