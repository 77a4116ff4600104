/*
 * Reads the input font through one C stream, ending the run with the same message whether an exact
 * read comes up short or a seek fails.
 */
#include "driver/input_file.hpp"

#include <sys/stat.h>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {

bool InputFile::open(const std::string& name) {
    file_ = std::fopen(name.c_str(), "rb");
    if (file_ == nullptr) {
        return false;
    }
    struct stat info {};
    // Linux lets fopen open a directory and fails only the reads, so directories are refused here.
    if (fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode)) {
        close();
        return false;
    }
    return true;
}

void InputFile::adopt(std::FILE* file) {
    close();
    file_ = file;
    std::rewind(file_);
}

size_t InputFile::read_some(uint8_t* bytes, size_t n) {
    return std::fread(bytes, 1, n, file_);
}

void InputFile::read_exact(uint8_t* bytes, size_t n) {
    if (read_some(bytes, n) != n) {
        fatal_error(msg::UNEXPECTED_END_OF_INPUT, QUILMAR, __LINE__);
    }
}

void InputFile::seek(uint32_t offset) {
    // Seeking past the end succeeds; such an offset fails at the next exact read.
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        fatal_error(msg::UNEXPECTED_END_OF_INPUT, QUILMAR, __LINE__);
    }
}

void InputFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace quilmar
