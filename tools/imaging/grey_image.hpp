// An 8-bit grey picture, rows from the top, 0 black and 255 white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quilmar::imaging {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width x height, row by row

    GreyImage() = default;
    GreyImage(int w, int h, uint8_t grey)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), grey) {}

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

} // namespace quilmar::imaging
