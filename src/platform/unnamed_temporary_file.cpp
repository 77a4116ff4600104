/*
 * Opens a scratch file with O_TMPFILE and, when that fails for whatever reason, creates a named
 * one and removes its name.
 */
#include "platform/unnamed_temporary_file.hpp"

#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace quilmar {
namespace {

std::string temporary_directory() {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    // A $TMPDIR that is not a directory sets error, and /tmp serves instead.
    return error ? "/tmp" : directory.string();
}

} // namespace

int open_unnamed_temporary_file() {
    const std::string directory = temporary_directory();
    const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = directory + "/.quilmar-XXXXXX";
    // The X's are overwritten in place, so pattern then holds the name to unlink.
    const int named = mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) {
        unlink(pattern.c_str());
    }
    return named;
}

} // namespace quilmar
