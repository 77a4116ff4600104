// The input font, read front to back with checked reads.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quilmar {

class InputFile {
  public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens for binary reading; false, with errno saying why, when the name
    // cannot be opened or is a directory. An input that cannot be rewound (a pipe or FIFO) is first
    // copied into an unnamed scratch file, which is then read instead.
    bool open(const std::string& name);
    // Takes over an open stream, read from its start.
    void adopt(std::FILE* file);
    // Up to n bytes; returns how many were read.
    size_t read_some(uint8_t* bytes, size_t n);
    // Exactly n bytes, or the run ends with "Unexpected end of input file"
    // (with the system's reason when a read failed).
    void read_exact(uint8_t* bytes, size_t n);
    // To an absolute offset; a later read finds out whether anything is there.
    void seek(uint32_t offset);
    // The descriptor under the reads above, for read_some_at.
    int descriptor() const;
    // Up to n bytes from an absolute offset of the file open as fd, on any
    // thread at once, leaving the position of the reads above alone;
    // returns how many were read.
    static size_t read_some_at(int fd, uint8_t* bytes, size_t n, uint64_t offset);
    // The file's size in bytes; 0 when it cannot be told.
    uint64_t size() const;
    void close();

  private:
    std::string name_; // as opened, for the reasons of failed reads
    std::FILE* file_ = nullptr;
};

} // namespace quilmar
