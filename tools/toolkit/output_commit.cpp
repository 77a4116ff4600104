/*
 * Replaces an output in one step by renaming a finished temporary file over it. Links are resolved
 * first, since the mode, the temporary file's directory and the rename all depend on the real
 * path. The bytes are then written, given their mode and synced before the rename. A failure on
 * the way throws, and the temporary file's destructor removes it.
 */
#include "toolkit/output_commit.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quilmar::toolkit {
namespace {

[[noreturn]] void fail(int error) {
    throw std::runtime_error(std::strerror(error));
}

std::string directory_of(const std::string& path) {
    // "a/b" gives "a", "/b" gives "/", and a bare "b" the current directory.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that an output name given as a symbolic link (or a chain of
// them) points to, so that the link stays and its target is replaced.
std::string link_target(std::string path) {
    constexpr int MOST_LINKS = 40;
    for (int hop = 0; hop < MOST_LINKS; ++hop) {
        struct stat entry;
        // A path that does not exist ends the walk too, so a new file or a dangling link's target
        // can be created.
        if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
            return path;
        }
        std::string target(static_cast<size_t>(entry.st_size) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            fail(errno);
        }
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own directory, not from the working directory.
        path = target.front() == '/' ? target : directory_of(path) + "/" + target;
    }
    fail(ELOOP);
}

// The mode of the file the output replaces, or what a new file gets.
mode_t output_mode(const std::string& path) {
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    // umask can only be read by setting it, so the old mask is put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The temporary file: removed again unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& path) : name_(path + ".XXXXXX") {
        // mkstemp fills in the X's inside name_, which unlink and rename use later.
        descriptor_ = mkstemp(name_.data());
        if (descriptor_ < 0) {
            fail(errno);
        }
    }
    ~TemporaryFile() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        if (!committed_) {
            unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write_all(const std::vector<uint8_t>& bytes, mode_t mode) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(descriptor_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno != EINTR) {
                fail(errno);
            }
            // A short write goes on from where it stopped; an interrupted one adds 0 and is tried
            // again.
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
        if (fchmod(descriptor_, mode) != 0 || fsync(descriptor_) != 0) {
            fail(errno);
        }
        const int descriptor = descriptor_;
        // Cleared before close, so that the destructor does not close it a second time if close
        // fails.
        descriptor_ = -1;
        if (close(descriptor) != 0) {
            fail(errno);
        }
    }
    void rename_to(const std::string& path) {
        if (rename(name_.c_str(), path.c_str()) != 0) {
            fail(errno);
        }
        committed_ = true;
    }

  private:
    std::string name_;
    int descriptor_ = -1;
    bool committed_ = false;
};

} // namespace

void commit_output(const std::string& output, const std::vector<uint8_t>& bytes) {
    const std::string path = link_target(output);
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        fail(EISDIR);
    }
    const mode_t mode = output_mode(path);
    TemporaryFile temporary(path);
    temporary.write_all(bytes, mode);
    temporary.rename_to(path);
    // Syncing the directory makes the rename itself last. Its failure is ignored, as the output is
    // already in place.
    const int directory = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
}

} // namespace quilmar::toolkit
