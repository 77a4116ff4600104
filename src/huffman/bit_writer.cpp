#include "huffman/bit_writer.hpp"

namespace quilmar {
namespace {

constexpr uint8_t FIRST_BIT = 0x80;

// Bit k of a code, counted from the most significant bit of its first byte.
bool code_bit(const uint8_t* code, unsigned k) {
    return (code[k / 8] & (FIRST_BIT >> (k % 8))) != 0;
}

} // namespace

// Each byte goes to the sink the moment its last bit is in, so the writer
// never holds more than the one byte being filled.
void BitWriter::put_bits(const uint8_t* code, unsigned n, int mode) {
    auto restart_byte = [this] {
        bit_buffer_ = 0;
        bit_mask_ = FIRST_BIT;
    };
    auto hand_on_byte = [this, &restart_byte] {
        sink_.write_byte(bit_buffer_);
        restart_byte();
    };

    if (mode == BITS_RESET) {
        restart_byte();
        return;
    }
    if (mode == BITS_FLUSH) {
        if (bit_mask_ != FIRST_BIT) {
            hand_on_byte();
        }
        return;
    }
    for (unsigned k = 0; k < n; ++k) {
        if (code_bit(code, k)) {
            bit_buffer_ = static_cast<uint8_t>(bit_buffer_ | bit_mask_);
        }
        bit_mask_ = static_cast<uint8_t>(bit_mask_ >> 1);
        if (bit_mask_ == 0) {
            hand_on_byte();
        }
    }
}

} // namespace quilmar
