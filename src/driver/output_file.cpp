/*
 * Collects the output in a hidden file in the target's directory and renames it into place at
 * commit(). create() or create_unnamed() comes first, and both end in open_buffered(); the writing
 * methods then work on file_. After close(), reopen_for_update() allows patching before commit().
 * Failures throw, and the destructor closes the stream and removes an uncommitted file.
 */
#include "driver/output_file.hpp"

#include <cstdint>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/interrupt_cleanup.hpp"
#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {
namespace {

[[noreturn]] void cannot_write(int line) {
    fatal_error(msg::CANNOT_WRITE_OUTPUT, QUILMAR, line);
}

// The file that a write to `name` would change: the end of a chain of
// symbolic links (which need not exist yet), or the name itself.
std::string replaced_file(const std::string& name) {
    constexpr int MAX_LINK_HOPS = 40;
    std::filesystem::path path = name;
    std::error_code error;
    // Renaming onto a link would replace the link itself, so the chain is followed first. A
    // relative link counts from its own directory: /a/out pointing to ../b/f gives /a/../b/f.
    for (int hop = 0; hop < MAX_LINK_HOPS && std::filesystem::is_symlink(path, error); ++hop) {
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) {
            break;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path.string();
}

mode_t default_file_mode() {
    // The mask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!temp_path_.empty() && !committed_) {
        unlink(temp_path_.c_str());
        unregister_temporary_file();
    }
}

void OutputFile::create(const std::string& output_name) {
    target_ = replaced_file(output_name);
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    // An empty name, a name ending in a slash and a directory name no
    // stream could be created under.
    if (std::filesystem::path(target_).filename().empty() ||
        (exists && S_ISDIR(existing.st_mode))) {
        fatal_error(msg::CANNOT_OPEN_OUTPUT, QUILMAR, __LINE__);
    }
    std::filesystem::path directory = std::filesystem::path(target_).parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    // rename() works only within one file system, hence the target's own directory.
    std::string pattern = (directory / ".quilmar-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        fatal_error(msg::CANNOT_OPEN_OUTPUT, QUILMAR, __LINE__);
    }
    temp_path_ = pattern;
    register_temporary_file(temp_path_.c_str());
    // mkstemp creates the file with mode 0600, so the mode is set in either case.
    if (fchmod(fd, exists ? (existing.st_mode & 07777) : default_file_mode()) != 0) {
        ::close(fd);
        fatal_error(msg::CANNOT_OPEN_OUTPUT, QUILMAR, __LINE__);
    }
    open_buffered(fd);
}

void OutputFile::create_unnamed() {
    std::FILE* unnamed = std::tmpfile();
    // The duplicate keeps the nameless file alive after its first stream is closed.
    const int fd = unnamed == nullptr ? -1 : dup(fileno(unnamed));
    if (unnamed != nullptr) {
        std::fclose(unnamed);
    }
    if (fd < 0) {
        fatal_error(msg::CANNOT_OPEN_OUTPUT, QUILMAR, __LINE__);
    }
    open_buffered(fd);
}

std::FILE* OutputFile::release() {
    // A stream of its own: this one's buffer goes with the OutputFile.
    const int fd = dup(fileno(file_));
    // close() flushes before the duplicate is read. Both share one file position, so reading would
    // start where writing stopped; InputFile::adopt() rewinds the stream it is given.
    close();
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (file == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        cannot_write(__LINE__);
    }
    return file;
}

void OutputFile::open_buffered(int fd) {
    file_ = fdopen(fd, "w+b");
    if (file_ == nullptr) {
        ::close(fd);
        fatal_error(msg::CANNOT_OPEN_OUTPUT, QUILMAR, __LINE__);
    }
    // setvbuf must precede any other operation on the stream, and buffer_ must outlive it: the
    // destructor's body closes file_ before the members go.
    buffer_.reset(new (std::nothrow) char[OUTPUT_BUFFER_SIZE]);
    if (!buffer_ || std::setvbuf(file_, buffer_.get(), _IOFBF, OUTPUT_BUFFER_SIZE) != 0) {
        fatal_error(msg::CANNOT_SETUP_OUTPUT_BUFFER, QUILMAR, __LINE__);
    }
}

void OutputFile::write(const uint8_t* bytes, size_t n) {
    if (std::fwrite(bytes, 1, n, file_) != n) {
        cannot_write(__LINE__);
    }
}

void OutputFile::write_byte(int byte) {
    if (putc_unlocked(byte & 0xFF, file_) == EOF) {
        cannot_write(__LINE__);
    }
}

uint32_t OutputFile::position() {
    const off_t offset = ftello(file_);
    // The result has 32 bits, so a position past 4294967295 is refused instead of wrapping.
    if (offset < 0 || offset > off_t{UINT32_MAX}) {
        cannot_write(__LINE__);
    }
    return static_cast<uint32_t>(offset);
}

void OutputFile::close() {
    std::FILE* file = file_;
    // Cleared first, so that the destructor does not close the stream again when fclose fails.
    // Buffered bytes may be written only at this point, so a failure here counts as a failed
    // write.
    file_ = nullptr;
    if (file != nullptr && std::fclose(file) != 0) {
        cannot_write(__LINE__);
    }
}

void OutputFile::reopen_for_update() {
    file_ = std::fopen(temp_path_.c_str(), "r+b");
    if (file_ == nullptr) {
        fatal_error(msg::CANNOT_REOPEN_OUTPUT, QUILMAR, __LINE__);
    }
}

void OutputFile::seek(uint32_t offset) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        cannot_write(__LINE__);
    }
}

void OutputFile::commit() {
    close();
    if (std::rename(temp_path_.c_str(), target_.c_str()) != 0) {
        cannot_write(__LINE__);
    }
    committed_ = true;
    unregister_temporary_file();
}

} // namespace quilmar
