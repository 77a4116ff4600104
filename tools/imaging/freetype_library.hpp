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

} // namespace quilmar::imaging
