// A FreeType outline whose points, tags and contour ends live in vectors
// of ours: sized for what goes in, freed with the buffer.
#pragma once

#include <ft2build.h>
#include FT_IMAGE_H

#include <vector>

namespace quilmar::imaging {

class OutlineBuffer {
  public:
    // Room for `points` points in `contours` contours, none of them used
    // yet; both within FT_OUTLINE_POINTS_MAX and FT_OUTLINE_CONTOURS_MAX.
    void reserve(size_t points, size_t contours) {
        points_.resize(points);
        tags_.resize(points);
        contours_.resize(contours);
        outline_ = FT_Outline{};
        outline_.points = points_.data();
        outline_.tags = tags_.data();
        outline_.contours = contours_.data();
    }

    FT_Outline& outline() { return outline_; }

  private:
    std::vector<FT_Vector> points_;
    std::vector<char> tags_;
    std::vector<short> contours_;
    FT_Outline outline_{};
};

} // namespace quilmar::imaging
