#include "platform/output_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <new>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/unnamed_temporary_file.hpp"

namespace quilmar {
namespace {

// `system_error` is the errno value of the call that failed, 0 where no
// call gave one.
[[noreturn]] void cannot_open(int line, const std::string& name, int system_error = errno) {
    fatal_file_error(msg::CANNOT_OPEN_OUTPUT, QUILMAR, line, name, system_error);
}

[[noreturn]] void cannot_write(int line, const std::string& name, int system_error = errno) {
    fatal_file_error(msg::CANNOT_WRITE_OUTPUT, QUILMAR, line, name, system_error);
}

bool is_symlink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The file that a write to `name` would change: the end of a chain of
// symbolic links (which need not exist yet), or the name itself. A chain
// that does not end (a loop, or one too long to follow) ends in a link.
std::string replaced_file(const std::string& name) {
    constexpr int MAX_LINK_HOPS = 40;
    std::filesystem::path path = name;
    std::error_code error;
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
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Root may hand the new file to any owner; another user may still be able
// to set the group. False where neither is allowed: the replacement is
// still written, owned by this process's user and group.
bool keep_owner(int fd, const struct stat& replaced) {
    return fchown(fd, replaced.st_uid, replaced.st_gid) == 0 ||
           fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0;
}

// The file systems whose files live in memory alone.
bool on_file_system_in_memory(int fd) {
    struct statfs info {};
    return fstatfs(fd, &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rename is already done, so a failure here cannot change the outcome;
// on most file systems the sync makes the new name survive a power loss.
void sync_directory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

bool write_all(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, bytes, n);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        bytes += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

} // namespace

OutputFile::~OutputFile() {
    room_.wait();
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (device_fd_ >= 0) {
        ::close(device_fd_);
    }
    if (!temp_path_.empty() && !committed_) {
        unlink(temp_path_.c_str());
        unregister_temporary_file();
    }
}

void OutputFile::create(const std::string& output_name) {
    name_ = output_name;
    target_ = replaced_file(output_name);
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    // An empty name, a name ending in a slash, a link that leads nowhere and
    // a directory: no font can be written under any of them.
    if (std::filesystem::path(target_).filename().empty() ||
        (exists && S_ISDIR(existing.st_mode))) {
        cannot_open(__LINE__, name_, target_.empty() ? ENOENT : EISDIR);
    }
    if (is_symlink(target_)) {
        cannot_open(__LINE__, name_, ELOOP);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        create_for_device();
    } else {
        create_beside(exists ? &existing : nullptr);
    }
}

void OutputFile::create_beside(const struct stat* replaced) {
    const std::filesystem::path directory = std::filesystem::path(target_).parent_path();
    directory_ = directory.empty() ? "." : directory.string();
    std::string pattern = directory_ + "/.quilmar-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        cannot_open(__LINE__, name_);
    }
    // Moved, not copied: a copy could fail for want of memory with the file
    // made and no name to remove it by.
    temp_path_ = std::move(pattern);
    register_temporary_file(temp_path_.c_str());
    held_in_memory_ = on_file_system_in_memory(fd);
    // The owner first: changing it may clear the set-user-ID and set-group-ID bits.
    if (replaced != nullptr) {
        keep_owner(fd, *replaced);
    }
    if (fchmod(fd, replaced != nullptr ? (replaced->st_mode & 07777) : default_file_mode()) != 0) {
        const int failure = errno;
        ::close(fd);
        cannot_open(__LINE__, name_, failure);
    }
    open_buffered(fd);
}

// The device is opened now, so that a name that cannot be written ends the
// run before the conversion; a FIFO waits here for its reader.
void OutputFile::create_for_device() {
    device_fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (device_fd_ < 0) {
        cannot_open(__LINE__, name_);
    }
    const int fd = open_unnamed_temporary_file();
    if (fd < 0) {
        cannot_open(__LINE__, name_);
    }
    open_buffered(fd);
}

void OutputFile::create_unnamed() {
    const int fd = open_unnamed_temporary_file();
    if (fd < 0) {
        cannot_open(__LINE__, name_);
    }
    open_buffered(fd);
}

std::FILE* OutputFile::release() {
    if (std::fflush(file_) != 0) {
        cannot_write(__LINE__, name_);
    }
    // A stream of its own: this one's buffer goes with the OutputFile.
    const int fd = dup(fileno(file_));
    std::fclose(file_);
    file_ = nullptr;
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (file == nullptr) {
        const int failure = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        cannot_write(__LINE__, name_, failure);
    }
    return file;
}

void OutputFile::open_buffered(int fd) {
    file_ = fdopen(fd, "w+b");
    if (file_ == nullptr) {
        const int failure = errno;
        ::close(fd);
        cannot_open(__LINE__, name_, failure);
    }
    buffer_.reset(new (std::nothrow) char[OUTPUT_BUFFER_SIZE]);
    if (!buffer_ || std::setvbuf(file_, buffer_.get(), _IOFBF, OUTPUT_BUFFER_SIZE) != 0) {
        fatal_error(msg::CANNOT_SETUP_OUTPUT_BUFFER, QUILMAR, __LINE__);
    }
}

void OutputFile::write_to_stream(const uint8_t* bytes, size_t n) {
    if (std::fwrite(bytes, 1, n, file_) != n) {
        cannot_write(__LINE__, name_);
    }
}

void OutputFile::begin_blocks() {
    if (std::fflush(file_) != 0) {
        cannot_write(__LINE__, name_);
    }
    write_back_.send_from(position());
    if (!temp_path_.empty() && !held_in_memory_) {
        gathered_.reset(new (std::nothrow) uint8_t[GATHERED_WRITE_SIZE]);
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            size_limit_ = limit.rlim_cur;
        }
    }
}

void OutputFile::write_block(uint32_t offset, const iovec* pieces, int count) {
    if (gathered_) {
        gather(offset, pieces, count);
    } else {
        write_out(offset, pieces, count);
    }
}

// The blocks come one after the other; one that does not is written after
// what was gathered before it, as is one that the file size limit stops.
void OutputFile::gather(uint32_t offset, const iovec* pieces, int count) {
    uint64_t size = 0;
    for (int i = 0; i < count; ++i) {
        size += pieces[i].iov_len;
    }
    if (gathered_size_ > 0 && offset != gathered_from_ + gathered_size_) {
        write_gathered();
    }
    if (offset + size > size_limit_) {
        write_gathered();
        write_out(offset, pieces, count);
        return;
    }
    if (gathered_size_ == 0) {
        gathered_from_ = offset;
    }
    for (int i = 0; i < count; ++i) {
        const auto* from = static_cast<const uint8_t*>(pieces[i].iov_base);
        size_t left = pieces[i].iov_len;
        while (left > 0) {
            const uint64_t end = gathered_from_ + gathered_size_;
            const size_t room =
                GATHERED_WRITE_SIZE - static_cast<size_t>(end % GATHERED_WRITE_SIZE);
            const size_t n = std::min(room, left);
            std::memcpy(gathered_.get() + gathered_size_, from, n);
            gathered_size_ += n;
            from += n;
            left -= n;
            if (n == room) {
                write_gathered();
            }
        }
    }
}

// Whatever was gathered, in one write.
void OutputFile::write_gathered() {
    if (gathered_size_ == 0) {
        return;
    }
    const iovec piece{gathered_.get(), gathered_size_};
    write_out(gathered_from_, &piece, 1);
    gathered_from_ += gathered_size_;
    gathered_size_ = 0;
}

// Only the temporary file is sent to the disk as it grows: a device or
// scratch file is not synced.
void OutputFile::write_out(uint64_t offset, const iovec* pieces, int count) {
    const int failure = write_block_at(fileno(file_), offset, pieces, count);
    if (failure != 0) {
        cannot_write(__LINE__, name_, failure);
    }
    if (!temp_path_.empty()) {
        size_t bytes = 0;
        for (int i = 0; i < count; ++i) {
            bytes += pieces[i].iov_len;
        }
        blocks_end_ = std::max(blocks_end_, offset + uint64_t{bytes});
        write_back_.written(fileno(file_), bytes);
    }
}

uint32_t OutputFile::position() {
    const off_t offset = ftello(file_);
    if (offset < 0 || offset > off_t{UINT32_MAX}) {
        cannot_write(__LINE__, name_, offset < 0 ? errno : EFBIG);
    }
    return static_cast<uint32_t>(offset);
}

// What the stream holds reaches the file first, so that the bytes written
// here are not written over.
void OutputFile::write_at(uint32_t offset, const uint8_t* bytes, size_t n) {
    write_gathered();
    if (std::fflush(file_) != 0) {
        cannot_write(__LINE__, name_);
    }
    const iovec piece{const_cast<uint8_t*>(bytes), n};
    const int failure = write_block_at(fileno(file_), offset, &piece, 1);
    if (failure != 0) {
        cannot_write(__LINE__, name_, failure);
    }
}

// The write-out asked for last is started before the sync that waits for
// all of it.
void OutputFile::start_finish() {
    write_gathered();
    if (std::fflush(file_) != 0) {
        cannot_write(__LINE__, name_);
    }
    if (!temp_path_.empty()) {
        cut_back_room();
        write_back_.start_final_sync();
    }
}

void OutputFile::finish() {
    write_gathered();
    if (std::fflush(file_) != 0) {
        cannot_write(__LINE__, name_);
    }
    if (temp_path_.empty()) {
        return; // the scratch file is read back by commit()
    }
    cut_back_room();
    const int sync_failure = write_back_.final_sync(fileno(file_));
    if (sync_failure != 0) {
        cannot_write(__LINE__, name_, sync_failure);
    }
    // The name must still hold this very file: whatever took its place is
    // not put under the output's name.
    struct stat opened {};
    struct stat named {};
    if (fstat(fileno(file_), &opened) != 0 || lstat(temp_path_.c_str(), &named) != 0 ||
        !same_file(opened, named)) {
        cannot_write(__LINE__, name_, 0);
    }
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        cannot_write(__LINE__, name_);
    }
}

void OutputFile::reserve(uint64_t size) {
    if (!temp_path_.empty()) {
        room_.start(fileno(file_), position(), size);
    }
}

// Before the final sync, so that the file's size reaches the disk with it.
// The room is waited for first: an allocation still under way would make
// the file long again. A file that the writes took past its room is as
// long as what was written and is left alone: cutting a file back waits
// for the disk to finish with the pages at its new end, and a file system
// may take a step of its journal even to set the size it already has.
void OutputFile::cut_back_room() {
    if (!room_.wait()) {
        return;
    }
    const uint64_t end = std::max(blocks_end_, uint64_t{position()});
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0) {
        cannot_write(__LINE__, name_);
    }
    if (static_cast<uint64_t>(info.st_size) > end &&
        ftruncate(fileno(file_), static_cast<off_t>(end)) != 0) {
        cannot_write(__LINE__, name_);
    }
}

void OutputFile::commit() {
    if (temp_path_.empty()) {
        write_to_device();
    } else {
        rename_into_place();
    }
}

void OutputFile::rename_into_place() {
    // A signal now takes effect either before the rename (the output stays
    // as it was) or after the directory sync (the run has succeeded).
    InterruptsHeld held;
    if (std::rename(temp_path_.c_str(), target_.c_str()) != 0) {
        cannot_write(__LINE__, name_);
    }
    committed_ = true;
    unregister_temporary_file();
    mark_output_committed();
    sync_directory(directory_);
}

void OutputFile::write_to_device() {
    const int fd = fileno(file_);
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            cannot_write(__LINE__, name_);
        }
        if (got == 0) {
            break;
        }
        if (!write_all(device_fd_, chunk, static_cast<size_t>(got))) {
            cannot_write(__LINE__, name_);
        }
        at += got;
    }
    const int device = device_fd_;
    device_fd_ = -1;
    if (::close(device) != 0) {
        cannot_write(__LINE__, name_);
    }
    committed_ = true;
    mark_output_committed();
}

// The temporary file is sent on its way to the disk while it grows.
void OutputFile::write(const uint8_t* bytes, size_t n) {
    write_to_stream(bytes, n);
    if (!temp_path_.empty()) {
        write_back_.written(fileno(file_), n);
    }
}

} // namespace quilmar
