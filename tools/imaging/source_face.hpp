// One face of a font file that FreeType opens (TrueType, OpenType, a
// collection of them, ...), with its Unicode character map chosen.
#pragma once

#include <string>

#include "imaging/freetype_library.hpp"

namespace quilmar::imaging {

class SourceFace {
  public:
    // The face `face_index` (0 for a file of one face). Throws
    // std::runtime_error with a message for the user when the file cannot
    // be opened as a font, holds no face of that index or has no Unicode
    // character map.
    SourceFace(FT_Library library, const std::string& path, long face_index);
    ~SourceFace();
    SourceFace(const SourceFace&) = delete;
    SourceFace& operator=(const SourceFace&) = delete;

    FT_Face get() const { return face_; }

  private:
    FT_Face face_ = nullptr;
};

} // namespace quilmar::imaging
