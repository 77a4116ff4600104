/*
 * Builds property lists as XML trees and writes any XML document durably to a new file. A caller
 * begins with start_property_list, appends values, then calls write_xml_file, which turns the tree
 * into text in memory before write_all puts it on the disk. sync_directory is a separate step for
 * after the files are made, as syncing a file need not save its directory entry.
 */
#include "ufo/xml_files.hpp"
#include "format/shown_name.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace quilmar::ufo {
namespace {

[[noreturn]] void fail(const std::string& path, int error) {
    throw std::runtime_error("cannot write " + shown_name(path) + ": " + std::strerror(error));
}

// A `dict` pairs keys with values by position, so the value must be appended right after its key.
void add_key(pugi::xml_node dictionary, const std::string& key) {
    dictionary.append_child("key").text().set(key.c_str());
}

// Writes all of `text`, then syncs; the descriptor is closed in any case.
void write_all(int fd, const std::string& text, const std::string& path) {
    size_t done = 0;
    // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next call starts at
    // offset 4096.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Saved first because close may change errno, and the message must give the cause of
            // the failed write.
            const int error = errno;
            ::close(fd);
            fail(path, error);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail(path, error);
    }
    if (::close(fd) != 0) {
        fail(path, errno);
    }
}

} // namespace

pugi::xml_node start_property_list(pugi::xml_document& document) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    document.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = document.append_child("plist");
    plist.append_attribute("version") = "1.0";
    return plist;
}

void add_string(pugi::xml_node dictionary, const std::string& key, const std::string& value) {
    add_key(dictionary, key);
    dictionary.append_child("string").text().set(value.c_str());
}

void add_integer(pugi::xml_node dictionary, const std::string& key, long value) {
    add_key(dictionary, key);
    dictionary.append_child("integer").text().set(value);
}

void write_xml_file(const pugi::xml_document& document, const std::string& path) {
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    // O_EXCL makes an existing file an error instead of overwriting it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(path, errno);
    }
    // write_all owns the descriptor from here and closes it on failure too.
    write_all(fd, text.str(), path);
}

void sync_directory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(path, errno);
    }
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0) {
        fail(path, error);
    }
}

} // namespace quilmar::ufo
