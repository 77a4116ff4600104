// Glyph streams kept between the passes of a font being made: the code tree
// needs every stream's byte counts before the first glyph is coded. The
// first streams are kept in memory up to a budget, the rest in an unnamed
// scratch file, so that a font of any size is made in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace quilmar::toolkit {

using Bytes = std::vector<uint8_t>;

// What is kept in memory before the scratch file takes over: small fonts
// never touch the disk, and the largest stay well inside their bound.
inline constexpr size_t SPOOL_MEMORY_BUDGET = size_t{16} << 20;

class StreamSpool {
  public:
    explicit StreamSpool(size_t memory_budget = SPOOL_MEMORY_BUDGET);
    ~StreamSpool();
    StreamSpool(const StreamSpool&) = delete;
    StreamSpool& operator=(const StreamSpool&) = delete;

    // Throws std::runtime_error when the scratch file cannot be written.
    // Every stream is added before the first is read back.
    void add(const Bytes& stream);
    size_t size() const { return kept_.size() + spilled_; }
    // Reading the streams back in the order added: rewind(), then next()
    // once for each of them; may be done more than once. Both throw
    // std::runtime_error when the scratch file cannot be read back.
    void rewind();
    Bytes next();

  private:
    void spill(const Bytes& stream);
    [[noreturn]] static void cannot_read_back();

    size_t budget_;
    size_t kept_bytes_ = 0;
    std::vector<Bytes> kept_;
    std::FILE* scratch_ = nullptr;
    size_t spilled_ = 0;
    size_t read_ = 0; // streams read back since rewind()
};

} // namespace quilmar::toolkit
