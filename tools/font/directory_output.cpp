#include "font/directory_output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ufo/xml_files.hpp"

namespace quilmar::font {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

std::string directory_of(const std::string& target) {
    const fs::path parent = fs::path(target).parent_path();
    return parent.empty() ? "." : parent.string();
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Replaces the target by moving it aside first, for a file system that
// cannot exchange two names in one step; the old entry comes back if the
// new one cannot take its place.
void replace_in_two_steps(const std::string& temp, const std::string& target) {
    const std::string aside = temp + ".old";
    if (::rename(target.c_str(), aside.c_str()) != 0) {
        fail("cannot replace " + target, errno);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::rename(aside.c_str(), target.c_str());
        fail("cannot replace " + target, error);
    }
    std::error_code ignored;
    fs::remove_all(aside, ignored);
}

} // namespace

DirectoryOutput::DirectoryOutput(std::string target) : target_(std::move(target)) {
    // "out.ufo/" names the entry out.ufo.
    while (target_.size() > 1 && target_.back() == '/') {
        target_.pop_back();
    }
    const std::string name = fs::path(target_).filename().string();
    std::string pattern = directory_of(target_) + "/." + name + ".tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        fail("cannot make a directory beside " + target_, errno);
    }
    temp_path_ = buffer.data();
    // mkdtemp makes it for the owner alone; the output is made as any new
    // directory is, under the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(temp_path_.c_str(), 0777 & ~mask) != 0) {
        const int error = errno;
        ::rmdir(temp_path_.c_str());
        fail("cannot make a directory beside " + target_, error);
    }
}

DirectoryOutput::~DirectoryOutput() {
    if (!committed_) {
        std::error_code ignored;
        fs::remove_all(temp_path_, ignored);
    }
}

void DirectoryOutput::commit(bool replace) {
    move_into_place(replace);
    committed_ = true;
    ufo::sync_directory(directory_of(target_));
}

void DirectoryOutput::move_into_place(bool replace) {
    if (replace && exists(target_)) {
        exchange_with_target();
    } else {
        move_onto_no_entry();
    }
}

void DirectoryOutput::move_onto_no_entry() {
    if (::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) ==
        0) {
        return;
    }
    int error = errno;
    // A file system that takes no flags gets the plain rename, which would
    // also replace an empty directory: so only when no entry is there.
    if (error == EINVAL) {
        error = exists(target_) ? EEXIST : 0;
        if (error == 0 && ::rename(temp_path_.c_str(), target_.c_str()) == 0) {
            return;
        }
        error = error != 0 ? error : errno;
    }
    fail("cannot move the output into place as " + target_, error);
}

void DirectoryOutput::exchange_with_target() {
    if (::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) !=
        0) {
        if (errno != EINVAL) {
            fail("cannot replace " + target_, errno);
        }
        replace_in_two_steps(temp_path_, target_);
        return;
    }
    // The temporary name now holds the old entry.
    std::error_code ignored;
    fs::remove_all(temp_path_, ignored);
}

} // namespace quilmar::font
