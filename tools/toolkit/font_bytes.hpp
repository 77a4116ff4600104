// Where a font's bytes are read from, a piece at a time, so that no reader
// holds more of a font than the piece it works on: bytes in memory (a font
// just made), a regular file read by position, or a stream that cannot be
// rewound (a pipe, a FIFO, a device), copied into an unnamed scratch file as
// far as it is read and read by position from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quilmar::toolkit {

using Bytes = std::vector<uint8_t>;

// The file could not be opened or read (an I/O error, a scratch file that
// cannot be written); what() says so in a sentence that names the file.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FontBytes {
  public:
    virtual ~FontBytes() = default;

    // Up to `length` bytes from `offset`; fewer only where the file ends.
    // Throws ReadError.
    virtual size_t read_some(uint64_t offset, uint8_t* into, size_t length) = 0;
    // Says that nothing behind `end` will be read, and reads a stream up to
    // there (or its end); returns the file's size: a regular file's whole
    // size, a stream's bytes up to `end`. Throws ReadError.
    virtual uint64_t settle(uint64_t end) = 0;
};

std::shared_ptr<FontBytes> bytes_in_memory(Bytes bytes);

// The file of that name, or a ReadError saying why it cannot be opened (a
// directory cannot). A regular file is read in place; anything else is read
// front to back as a stream.
std::shared_ptr<FontBytes> open_font_bytes(const std::string& name);

// Standard input, read front to back as a stream whatever it is (a pipe, a
// terminal, a file it was redirected from), named "standard input" in
// messages. Throws ReadError.
std::shared_ptr<FontBytes> standard_input_bytes();

} // namespace quilmar::toolkit
