/*
 * Starts and ends a FreeType library instance and turns FreeType's error codes into exceptions.
 * Running out of memory is tested first, so that it does not end up as a runtime_error.
 */
#include "imaging/freetype_library.hpp"

#include <new>
#include <stdexcept>
#include <string>

namespace quilmar::imaging {

FreeTypeLibrary::FreeTypeLibrary() {
    if (FT_Init_FreeType(&library_) != 0) {
        throw std::runtime_error("FreeType cannot start");
    }
}

FreeTypeLibrary::~FreeTypeLibrary() {
    FT_Done_FreeType(library_);
}

void check_freetype(FT_Error error, const char* what) {
    if (error == FT_Err_Out_Of_Memory) {
        throw std::bad_alloc();
    }
    if (error != 0) {
        throw std::runtime_error(std::string("FreeType cannot ") + what);
    }
}

} // namespace quilmar::imaging
