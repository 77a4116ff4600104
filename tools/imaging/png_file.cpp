/*
 * Encodes grey pictures as PNG bytes in memory and reads PNG files back as grey pictures, through
 * libpng's simplified API. Its failures are thrown with libpng's own message.
 */
#include "imaging/png_file.hpp"

#include <cstring>
#include <png.h>
#include <stdexcept>

namespace quilmar::imaging {

std::vector<uint8_t> encode_png(const GreyImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_GRAY;
    // The first call has no buffer and just finds the size needed; the second writes. Row stride 0
    // means tightly packed rows, as GreyImage keeps them.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("PNG: ") + png.message);
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("PNG: ") + png.message);
    }
    // The second call sets size to the bytes it wrote.
    bytes.resize(size);
    return bytes;
}

GreyImage read_png(const std::string& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        throw std::runtime_error(path + ": " + png.message);
    }
    // Set between the two read calls, this has libpng convert colour or 16-bit files to one grey
    // byte per pixel.
    png.format = PNG_FORMAT_GRAY;
    GreyImage image(static_cast<int>(png.width), static_cast<int>(png.height), 255);
    // A picture with transparency is seen on white.
    png_color background{255, 255, 255};
    if (!png_image_finish_read(&png, &background, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        throw std::runtime_error(path + ": " + png.message);
    }
    return image;
}

} // namespace quilmar::imaging
