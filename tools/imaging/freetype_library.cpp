#include "imaging/freetype_library.hpp"

#include <stdexcept>

namespace quilmar::imaging {

FreeTypeLibrary::FreeTypeLibrary() {
    if (FT_Init_FreeType(&library_) != 0) {
        throw std::runtime_error("FreeType cannot start");
    }
}

FreeTypeLibrary::~FreeTypeLibrary() {
    FT_Done_FreeType(library_);
}

} // namespace quilmar::imaging
