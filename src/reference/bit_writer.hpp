// The reference for the code words' stream coder (huffman/code_words.hpp):
// packs codes into a byte-aligned bit stream one code at a time, most
// significant bit first. The tests hold the coder's bytes to it.
#pragma once

#include <cstdint>

namespace quilmar {

enum class BitsMode : int {
    BITS_WRITE = 0, // append n code bits (every mode other than reset and flush)
    BITS_RESET = 1, // start a new stream, dropping pending bits
    BITS_FLUSH = 2, // write out a partly filled byte, padded with 0 bits
};

// Where completed bytes go: the run's output file in the tool, a memory
// buffer in tests and tools. Failures are the sink's concern.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void write_byte(int byte) = 0;
};

class BitWriter {
  public:
    explicit BitWriter(ByteSink& sink) : sink_(sink) {}
    void put_bits(const uint8_t* code, unsigned n, BitsMode mode);

  private:
    ByteSink& sink_;
    uint8_t bit_buffer_ = 0;
    uint8_t bit_mask_ = 0x80;
};

} // namespace quilmar
