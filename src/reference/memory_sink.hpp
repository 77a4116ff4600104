// Part of the reference for the code words' stream coder: a byte sink
// that collects the bit writer's bytes in memory, for the tests to compare.
#pragma once

#include <cstdint>
#include <vector>

#include "reference/bit_writer.hpp"

namespace quilmar {

class MemorySink : public ByteSink {
  public:
    void write_byte(int byte) override { bytes.push_back(static_cast<uint8_t>(byte)); }

    std::vector<uint8_t> bytes;
};

} // namespace quilmar
