// Grey pictures as PNG files, through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/grey_image.hpp"

namespace quilmar::imaging {

// The PNG file of the picture; throws std::runtime_error if libpng fails.
std::vector<uint8_t> encode_png(const GreyImage& image);

// Any PNG file read as grey; throws std::runtime_error if it is none.
GreyImage read_png(const std::string& path);

} // namespace quilmar::imaging
