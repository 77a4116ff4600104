// Comparing grey pictures, or parts of them: cutting out a grid box,
// turning it, cropping it to its ink, and measuring how two agree.
#pragma once

#include "imaging/grey_image.hpp"
#include "toolkit/sheet_layout.hpp"

namespace quilmar::test {

using imaging::GreyImage;

GreyImage cut(const GreyImage& picture, const toolkit::PixelBox& box);

// A quarter turn clockwise, as the font's glyphs turn.
GreyImage turned_clockwise(const GreyImage& picture);

// The smallest part that holds every pixel darker than white.
GreyImage cropped_to_ink(const GreyImage& picture);

// The number of separate regions of pixels darker than `below`, pixels
// that share an edge belonging to one region.
int dark_regions(const GreyImage& picture, int below);

// Intersection over union of the pixels darker than middle grey.
double ink_overlap(const GreyImage& a, const GreyImage& b);

// The largest difference of two pixels in the same place; 255 when the
// pictures differ in size.
int largest_difference(const GreyImage& a, const GreyImage& b);

} // namespace quilmar::test
