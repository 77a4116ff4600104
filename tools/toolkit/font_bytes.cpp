/*
 * Serves a font's bytes by offset from memory, from a regular file or from a stream, so that
 * callers need not know which one they have. The three factory functions at the end choose the
 * source. Regular files go through read_at directly. A stream is first pulled forward as far as
 * the request reaches, each chunk is kept in a scratch file, and the answer is then read back from
 * there with the same read_at. Failed system calls on the way become ReadError, while an end of
 * data only shortens the count returned.
 */
#include "toolkit/font_bytes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "format/shown_name.hpp"
#include "platform/unnamed_temporary_file.hpp"

namespace quilmar::toolkit {
namespace {

// Call this straight after the system call that failed: the reason in the message comes from
// errno, which a later call may overwrite.
[[noreturn]] void fail(const std::string& what) {
    throw ReadError(what + ": " + std::strerror(errno));
}

// Owns one open descriptor.
class Descriptor {
  public:
    // A negative number is accepted and never closed, so the result of a failed open can be stored
    // first and tested afterwards with get().
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same number a second time, by when it could belong to another open
    // file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Up to `length` bytes of fd from `offset`, fewer only at its end.
size_t read_at(int fd, uint64_t offset, uint8_t* into, size_t length, const std::string& name) {
    // pread may deliver less than asked before the end, so the loop goes on behind what has
    // arrived. If 100 bytes are wanted and 60 come, the next call asks for 40 at offset + 60. Only
    // a result of 0 means the end.
    size_t got = 0;
    while (got < length) {
        const ssize_t part = pread(fd, into + got, length - got, static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            fail("cannot read " + name);
        }
        if (part == 0) {
            break;
        }
        got += static_cast<size_t>(part);
    }
    return got;
}

class MemoryBytes : public FontBytes {
  public:
    explicit MemoryBytes(Bytes bytes) : bytes_(std::move(bytes)) {}

    size_t read_some(uint64_t offset, uint8_t* into, size_t length) override {
        // This test comes first because the subtraction below is unsigned and would wrap for an
        // offset past the end. With 10 bytes held, offset 8 and length 5 give 2 bytes; offset 10
        // gives 0.
        if (offset >= bytes_.size()) {
            return 0;
        }
        const size_t n = std::min<uint64_t>(length, bytes_.size() - offset);
        std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), n, into);
        return n;
    }
    uint64_t settle(uint64_t) override { return bytes_.size(); }

  private:
    Bytes bytes_;
};

// A regular file: its size is known and any piece can be read at once.
class FileBytes : public FontBytes {
  public:
    FileBytes(int fd, uint64_t size, std::string name)
        : fd_(fd), size_(size), name_(std::move(name)) {}

    size_t read_some(uint64_t offset, uint8_t* into, size_t length) override {
        // Reads are held to the size found when the file was opened, so bytes appended later are
        // not seen.
        if (offset >= size_) {
            return 0;
        }
        return read_at(fd_.get(), offset, into, std::min<uint64_t>(length, size_ - offset), name_);
    }
    uint64_t settle(uint64_t) override { return size_; }

  private:
    Descriptor fd_;
    uint64_t size_;
    std::string name_;
};

// A stream read front to back, never further than a read asks: what has
// been read is kept in an unnamed scratch file, not in memory.
class StreamBytes : public FontBytes {
  public:
    StreamBytes(int fd, std::string name)
        : stream_(fd), scratch_(open_unnamed_temporary_file()), name_(std::move(name)) {
        // Both descriptors are already members here, so throwing still closes the stream.
        if (scratch_.get() < 0) {
            fail("cannot make a scratch file to read " + name_ + " through");
        }
    }

    size_t read_some(uint64_t offset, uint8_t* into, size_t length) override {
        // This call can advance pulled_ and ended_ without a lock, so calls on one object must not
        // overlap. Offsets already pulled are answered from the scratch file without touching the
        // stream.
        pull_up_to(offset + length);
        if (offset >= pulled_) {
            return 0;
        }
        return read_at(scratch_.get(), offset, into, std::min<uint64_t>(length, pulled_ - offset),
                       name_ + "'s scratch copy");
    }
    uint64_t settle(uint64_t end) override {
        pull_up_to(end);
        return pulled_;
    }

  private:
    void pull_up_to(uint64_t end) {
        uint8_t chunk[65536];
        while (!ended_ && pulled_ < end) {
            // The loop condition keeps end above pulled_, so the difference cannot wrap. From a
            // fresh stream, 100000 bytes are asked for as 65536 and then 34464, if each read is
            // filled.
            const size_t want = std::min<uint64_t>(sizeof chunk, end - pulled_);
            const ssize_t got = ::read(stream_.get(), chunk, want);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                fail("cannot read " + name_);
            }
            // The end is remembered so that the stream is not read again: a terminal would wait
            // for more input after its end of file. keep() then gets 0 bytes and does nothing.
            ended_ = got == 0;
            keep(chunk, static_cast<size_t>(got));
        }
    }

    void keep(const uint8_t* bytes, size_t n) {
        for (size_t done = 0; done < n;) {
            const ssize_t part =
                pwrite(scratch_.get(), bytes + done, n - done, static_cast<off_t>(pulled_ + done));
            if (part < 0 && errno == EINTR) {
                continue;
            }
            // A write of 0 bytes counts as a failure too, since repeating it could loop forever.
            if (part <= 0) {
                fail("cannot keep what was read of " + name_ + " in a scratch file");
            }
            done += static_cast<size_t>(part);
        }
        // Advanced only once the whole chunk is written, so that pulled_ never covers bytes the
        // scratch file lacks.
        pulled_ += n;
    }

    Descriptor stream_;
    Descriptor scratch_;
    std::string name_;
    uint64_t pulled_ = 0;
    bool ended_ = false;
};

} // namespace

std::shared_ptr<FontBytes> bytes_in_memory(Bytes bytes) {
    return std::make_shared<MemoryBytes>(std::move(bytes));
}

// The duplicate gets number 3 or higher, clear of the three standard descriptors. It shares its
// read position with standard input, so bytes taken here are gone for other readers of it.
std::shared_ptr<FontBytes> standard_input_bytes() {
    // A descriptor of its own, which the bytes may close.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        fail("cannot read standard input");
    }
    return std::make_shared<StreamBytes>(fd, "standard input");
}

// The bytes keep the name as messages show it.
std::shared_ptr<FontBytes> open_font_bytes(const std::string& name) {
    const std::string shown = shown_name(name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // Opening a directory for reading succeeds, so it is the mode from fstat that refuses one. No
    // Descriptor owns fd yet, which is why this branch closes it by hand.
    if (fd < 0 || fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw ReadError("cannot open " + shown);
    }
    if (S_ISREG(info.st_mode)) {
        return std::make_shared<FileBytes>(fd, static_cast<uint64_t>(info.st_size), shown);
    }
    return std::make_shared<StreamBytes>(fd, shown);
}

} // namespace quilmar::toolkit
