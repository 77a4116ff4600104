/*
 * Holds byte streams and hands them back in the order added. add() keeps them in memory until one
 * would pass the budget; spill() writes that one and those after it to a scratch file. Once
 * anything has spilled, rewind() must come between the last add() and the first next(), since
 * writing and reading share one file position.
 */
#include "toolkit/stream_spool.hpp"

#include <stdexcept>
#include <unistd.h>

#include "format/little_endian.hpp"
#include "platform/unnamed_temporary_file.hpp"

namespace quilmar::toolkit {

StreamSpool::StreamSpool(size_t memory_budget) : budget_(memory_budget) {}

StreamSpool::~StreamSpool() {
    if (scratch_ != nullptr) {
        std::fclose(scratch_);
    }
}

void StreamSpool::add(const Bytes& stream) {
    // Once the scratch file exists, even a stream that would fit goes there, or next() would
    // return it too early: with a budget of 10, sizes 6, 5 and 3 keep only the 6.
    if (scratch_ == nullptr && kept_bytes_ + stream.size() <= budget_) {
        kept_.push_back(stream);
        kept_bytes_ += stream.size();
        return;
    }
    spill(stream);
}

// Each stream as its length in four bytes and its bytes.
void StreamSpool::spill(const Bytes& stream) {
    if (scratch_ == nullptr) {
        const int fd = open_unnamed_temporary_file();
        scratch_ = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
        if (scratch_ == nullptr) {
            // A failed fdopen leaves the descriptor open; after a successful one, the destructor's
            // fclose closes it.
            if (fd >= 0) {
                ::close(fd);
            }
            throw std::runtime_error("cannot make a scratch file for the glyphs");
        }
    }
    uint8_t length[4];
    store_le32(length, static_cast<uint32_t>(stream.size()));
    if (std::fwrite(length, 1, 4, scratch_) != 4 ||
        (!stream.empty() &&
         std::fwrite(stream.data(), 1, stream.size(), scratch_) != stream.size())) {
        throw std::runtime_error("cannot write the glyphs' scratch file");
    }
    ++spilled_;
}

void StreamSpool::cannot_read_back() {
    throw std::runtime_error("cannot read back the glyphs' scratch file");
}

void StreamSpool::rewind() {
    read_ = 0;
    if (scratch_ != nullptr && (std::fflush(scratch_) != 0 || fseeko(scratch_, 0, SEEK_SET) != 0)) {
        cannot_read_back();
    }
}

Bytes StreamSpool::next() {
    // Streams numbered from kept_.size() on are read from the file in sequence; a call past the
    // last finds no length there and throws.
    const size_t k = read_++;
    if (k < kept_.size()) {
        return kept_[k];
    }
    uint8_t length[4];
    Bytes stream;
    bool read = scratch_ != nullptr && std::fread(length, 1, 4, scratch_) == 4;
    if (read) {
        stream.resize(load_le32(length));
    }
    read = read && (stream.empty() ||
                    std::fread(stream.data(), 1, stream.size(), scratch_) == stream.size());
    if (!read) {
        cannot_read_back();
    }
    return stream;
}

} // namespace quilmar::toolkit
