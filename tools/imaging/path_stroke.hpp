// A chain of lines and cubic curves, in 26.6 pixels, stroked with round
// ends and joins by FreeType's stroker into a coverage mask.
#pragma once

#include <vector>

#include "imaging/coverage_mask.hpp"
#include "imaging/outline_buffer.hpp"

#include FT_STROKER_H

namespace quilmar::imaging {

struct PixelSegment {
    bool curve = false;
    FT_Vector control1{};
    FT_Vector control2{};
    FT_Vector end{};
};

struct PixelPath {
    FT_Vector start{};
    std::vector<PixelSegment> segments; // at least one
    bool closed = false;                // joined back to the start
};

// Every point of the path, control points included, which the stroke
// lies within (widened by half the stroke on every side).
FT_BBox control_box(const PixelPath& path);

// One stroker, set up once for a width and used for many paths.
class PathStroker {
  public:
    // `width` in pixels. Throws std::runtime_error if FreeType fails.
    PathStroker(FT_Library library, double width);
    ~PathStroker();
    PathStroker(const PathStroker&) = delete;
    PathStroker& operator=(const PathStroker&) = delete;

    // Throws std::runtime_error if FreeType fails.
    void stroke(const PixelPath& path, CoverageMask& mask);

  private:
    void stroke_pieces(const PixelPath& path, size_t first, size_t end, CoverageMask& mask);
    void take_away_segment(const PixelPath& path, size_t index, CoverageMask& mask);
    bool stroke_outline(const PixelPath& path, size_t from, size_t to, bool open,
                        CoverageMask& mask, bool add = true);

    FT_Library library_;
    FT_Stroker stroker_ = nullptr;
    OutlineBuffer outline_; // the last stroke's, its room kept for the next
};

} // namespace quilmar::imaging
