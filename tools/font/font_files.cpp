/*
 * Opens the inputs of the commands, guards their outputs and writes them. Most failures end here
 * as a message on standard error and a plain return value (null, nothing or a bool), so a caller
 * need only stop, without printing again. The exception is the reader from open_text_input, which
 * throws while it is being read. The two output checks are separate from the writing functions, so
 * a command has to call them before it writes.
 */
#include "font/font_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "format/fatal_error.hpp"
#include "format/shown_name.hpp"
#include "platform/output_file.hpp"

namespace quilmar::font {

void report_problem(const std::string& text) {
    std::cerr << "quilmar-font: " << text << "\n";
}

bool is_standard_stream(const std::string& name) {
    return name == STANDARD_STREAM;
}

std::shared_ptr<toolkit::FontBytes> open_input(const std::string& name) {
    try {
        return is_standard_stream(name) ? toolkit::standard_input_bytes()
                                        : toolkit::open_font_bytes(name);
    } catch (const toolkit::ReadError& error) {
        report_problem(error.what());
        return nullptr;
    }
}

std::optional<toolkit::TextSource> open_text_input(const std::string& name) {
    const bool standard = is_standard_stream(name);
    // Standard input is duplicated so that closing the copy leaves the real one open; the 3 keeps
    // the copy clear of the three standard descriptors.
    const int fd = standard ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                            : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // A directory can be opened for reading but not read, so it is turned away here and not at the
    // first read.
    if (fd < 0 || fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        report_problem(standard ? std::string("cannot read standard input")
                                : "cannot open " + shown_name(name));
        return std::nullopt;
    }
    // Copies of the reader below share this one descriptor, and the last to go closes it.
    const std::shared_ptr<int> owned(new int(fd), [](int* held) {
        ::close(*held);
        delete held;
    });
    const std::string shown = standard ? std::string("standard input") : shown_name(name);
    return [owned, shown](char* into, size_t length) -> size_t {
        // A read interrupted by a signal is tried again. A result of 0 is passed on as the end of
        // the input.
        for (;;) {
            const ssize_t got = ::read(*owned, into, length);
            if (got >= 0) {
                return static_cast<size_t>(got);
            }
            if (errno != EINTR) {
                throw toolkit::ReadError("cannot read " + shown + ": " + std::strerror(errno));
            }
        }
    };
}

bool refuses_existing_output(const std::string& output, bool force) {
    struct stat info {};
    // lstat does not follow links, so a dangling one still counts as existing; any failure of
    // lstat is taken as no file.
    if (force || is_standard_stream(output) || ::lstat(output.c_str(), &info) != 0) {
        return false;
    }
    report_problem(shown_name(output) + " exists; --force replaces it");
    return true;
}

bool writes_over_an_input(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat written {};
    if (is_standard_stream(output) || stat(output.c_str(), &written) != 0) {
        return false;
    }
    for (const std::string& input : inputs) {
        struct stat read {};
        // Inode numbers are unique only within one file system, so the device must match too. This
        // also catches hard links and links under other names.
        if (!is_standard_stream(input) && stat(input.c_str(), &read) == 0 &&
            read.st_dev == written.st_dev && read.st_ino == written.st_ino) {
            report_problem(shown_name(output) + " is the same file as the input " +
                           shown_name(input) + "; nothing written");
            return true;
        }
    }
    return false;
}

// The order matters: commit comes only after `fill` and finish have succeeded. Only a FatalError
// becomes a report; anything else `fill` throws passes on to the caller.
bool write_file_by_parts(const std::string& name, const std::function<void(OutputFile&)>& fill) {
    try {
        OutputFile output;
        output.create(name);
        fill(output);
        output.finish();
        output.commit();
        return true;
    } catch (const FatalError& error) {
        report_problem(shown_name(name) + ": " + message_with_reason(error));
        return false;
    }
}

bool write_whole_file(const std::string& name, const Bytes& bytes) {
    return write_file_by_parts(
        name, [&bytes](OutputFile& output) { output.write(bytes.data(), bytes.size()); });
}

bool write_output(const std::string& name, const Bytes& bytes) {
    if (!is_standard_stream(name)) {
        return write_whole_file(name, bytes);
    }
    // && skips the flush after a failed write, so the failure is reported once.
    return write_standard_output(bytes.data(), bytes.size()) && standard_output_written();
}

namespace {

void report_standard_output_failure(int reason) {
    report_problem(std::string("cannot write standard output") +
                   (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()));
}

} // namespace

bool write_standard_output(const uint8_t* bytes, size_t length) {
    // Cleared so that an error left by an earlier call is not given as the reason; at 0 the report
    // names none.
    errno = 0;
    if (std::fwrite(bytes, 1, length, stdout) == length) {
        return true;
    }
    report_standard_output_failure(errno);
    return false;
}

// std::cout shares standard output's buffer (it is synchronised with
// stdio), so one flush and one error flag cover both ways of writing.
bool standard_output_written() {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    // Saved at once, before later calls can change errno.
    const int reason = errno;
    // ferror stays set after an earlier failed write, so a loss is noticed even when this last
    // flush succeeds.
    if (flushed && !std::ferror(stdout) && std::cout) {
        return true;
    }
    report_standard_output_failure(reason);
    return false;
}

} // namespace quilmar::font
