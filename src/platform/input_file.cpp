#include "platform/input_file.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "platform/unnamed_temporary_file.hpp"

namespace quilmar {
namespace {

bool can_rewind(std::FILE* file) {
    return lseek(fileno(file), 0, SEEK_CUR) >= 0;
}

// Everything `stream` holds, in an unnamed scratch file read from its start;
// null when the stream fails or the copy cannot be written.
std::FILE* copy_into_scratch_file(std::FILE* stream) {
    const int fd = open_unnamed_temporary_file();
    std::FILE* copy = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (copy == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return nullptr;
    }
    char chunk[65536];
    bool copied = true;
    for (size_t got; copied && (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
        copied = std::fwrite(chunk, 1, got, copy) == got;
    }
    if (!copied || std::ferror(stream) || std::fflush(copy) != 0 ||
        fseeko(copy, 0, SEEK_SET) != 0) {
        std::fclose(copy);
        return nullptr;
    }
    return copy;
}

} // namespace

bool InputFile::open(const std::string& name) {
    name_ = name;
    file_ = std::fopen(name.c_str(), "rb");
    if (file_ == nullptr) {
        return false;
    }
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode)) {
        const int failure = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close();
        errno = failure;
        return false;
    }
    // The conversion reads its input twice, so a pipe, a FIFO or a terminal
    // is read to its end first and the run goes on from the copy.
    if (!can_rewind(file_)) {
        std::FILE* copy = copy_into_scratch_file(file_);
        const int failure = errno;
        close();
        file_ = copy;
        errno = failure;
    }
    return file_ != nullptr;
}

void InputFile::adopt(std::FILE* file) {
    close();
    file_ = file;
    std::rewind(file_);
}

size_t InputFile::read_some(uint8_t* bytes, size_t n) {
    return std::fread(bytes, 1, n, file_);
}

// The end of the file has no reason to give; a failed read has.
void InputFile::read_exact(uint8_t* bytes, size_t n) {
    if (read_some(bytes, n) != n) {
        fatal_file_error(msg::UNEXPECTED_END_OF_INPUT, QUILMAR, __LINE__, name_,
                         std::ferror(file_) ? errno : 0);
    }
}

void InputFile::seek(uint32_t offset) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        fatal_file_error(msg::UNEXPECTED_END_OF_INPUT, QUILMAR, __LINE__, name_, errno);
    }
}

void InputFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

uint64_t InputFile::size() const {
    struct stat info {};
    if (file_ == nullptr || fstat(fileno(file_), &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

int InputFile::descriptor() const {
    return fileno(file_);
}

// The file is regular or a scratch copy: what pread leaves out is past
// its end, or an error the reads above will meet again.
size_t InputFile::read_some_at(int fd, uint8_t* bytes, size_t n, uint64_t offset) {
    size_t got = 0;
    while (got < n) {
        const ssize_t part = pread(fd, bytes + got, n - got, static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part <= 0) {
            break;
        }
        got += static_cast<size_t>(part);
    }
    return got;
}

} // namespace quilmar
