// One FreeType library instance, released when it goes out of scope.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quilmar::imaging {

class FreeTypeLibrary {
  public:
    // Throws std::runtime_error when FreeType cannot start.
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library get() const { return library_; }

  private:
    FT_Library library_ = nullptr;
};

// Throws std::bad_alloc when FreeType ran out of memory, as anywhere, and
// std::runtime_error "FreeType cannot <what>" for any other error.
void check_freetype(FT_Error error, const char* what);

} // namespace quilmar::imaging
