// A font collection made in the test from single TrueType or OpenType
// files: the collection's header, then each font whole, its table
// directory's offsets moved to where the font now lies.
#pragma once

#include <cstdint>
#include <vector>

namespace quilmar::test {

std::vector<uint8_t> font_collection(const std::vector<std::vector<uint8_t>>& fonts);

} // namespace quilmar::test
