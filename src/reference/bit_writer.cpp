#include "reference/bit_writer.hpp"

#include <bit>

namespace quilmar {
namespace {

constexpr uint8_t FIRST_BIT = 0x80;

// How many bits of the byte being filled are still free: 8 for the mask
// 0x80, 1 for 0x01.
unsigned free_bits(uint8_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask)) + 1;
}

} // namespace

// Each byte goes to the sink the moment its last bit is in, so the writer
// never holds more than the one byte being filled. Codes are taken a code
// byte at a time: its leading bits fill what is free of the pending byte,
// and the rest start the next one.
void BitWriter::put_bits(const uint8_t* code, unsigned n, BitsMode mode) {
    auto restart_byte = [this] {
        bit_buffer_ = 0;
        bit_mask_ = FIRST_BIT;
    };
    auto hand_on_byte = [this, &restart_byte] {
        sink_.write_byte(bit_buffer_);
        restart_byte();
    };

    if (mode == BitsMode::BITS_RESET) {
        restart_byte();
        return;
    }
    if (mode == BitsMode::BITS_FLUSH) {
        if (bit_mask_ != FIRST_BIT) {
            hand_on_byte();
        }
        return;
    }
    for (unsigned done = 0; done < n; done += 8) {
        const unsigned take = n - done < 8 ? n - done : 8;
        const unsigned chunk = code[done / 8] >> (8 - take); // the next `take` code bits
        const unsigned room = free_bits(bit_mask_);
        if (take < room) {
            bit_buffer_ = static_cast<uint8_t>(bit_buffer_ | (chunk << (room - take)));
            bit_mask_ = static_cast<uint8_t>(bit_mask_ >> take);
            continue;
        }
        const unsigned rest = take - room;
        bit_buffer_ = static_cast<uint8_t>(bit_buffer_ | (chunk >> rest));
        hand_on_byte();
        if (rest > 0) {
            bit_buffer_ = static_cast<uint8_t>(chunk << (8 - rest));
            bit_mask_ = static_cast<uint8_t>(FIRST_BIT >> rest);
        }
    }
}

} // namespace quilmar
