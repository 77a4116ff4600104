/*
 * Works pixel by pixel on grey pictures in which 255 is white and anything lower counts as ink to
 * some degree. The cropping scan finds a bounding box and leaves the copying to `cut`; the two
 * measures walk both pixel arrays with one index, which names the same place in each only because
 * they compare the sizes first. The inputs are only read.
 */
#include "support/picture_compare.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quilmar::test {

GreyImage cut(const GreyImage& picture, const toolkit::PixelBox& box) {
    GreyImage part(box.width, box.height, 255);
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            part.at(x, y) = picture.at(box.left + x, box.top + y);
        }
    }
    return part;
}

GreyImage turned_clockwise(const GreyImage& picture) {
    GreyImage turned(picture.height, picture.width, 255);
    for (int y = 0; y < turned.height; ++y) {
        for (int x = 0; x < turned.width; ++x) {
            // A picture 3 wide and 2 high becomes 2 wide and 3 high: (0, 0) comes from the bottom
            // left, (0, 1), and (1, 0) from the top left, (0, 0).
            turned.at(x, y) = picture.at(y, picture.height - 1 - x);
        }
    }
    return turned;
}

GreyImage cropped_to_ink(const GreyImage& picture) {
    toolkit::PixelBox ink{picture.width, picture.height, 0, 0};
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.at(x, y) < 255) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Without ink `right` is still -1, and the box width below would come out negative.
    if (right < 0) {
        return {};
    }
    // Both edges belong to the box: ink in columns 3 to 5 is 5 - 3 + 1 = 3 wide.
    ink.width = right - ink.left + 1;
    ink.height = bottom - ink.top + 1;
    return cut(picture, ink);
}

int dark_regions(const GreyImage& picture, int below) {
    std::vector<bool> seen(picture.pixels.size(), false);
    // Marks a pixel in the same step that accepts it, so none is stacked or counted twice. The
    // bounds come first: x = -1 would otherwise index the end of the row above.
    const auto dark_and_new = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
            return false;
        }
        const size_t i = size_t(y) * size_t(picture.width) + size_t(x);
        if (picture.pixels[i] >= below || seen[i]) {
            return false;
        }
        seen[i] = true;
        return true;
    };
    int regions = 0;
    // An explicit stack, so that a large region does not deepen the call stack.
    std::vector<std::pair<int, int>> todo;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!dark_and_new(x, y)) {
                continue;
            }
            ++regions;
            todo.push_back({x, y});
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    if (dark_and_new(px + dx, py + dy)) {
                        todo.push_back({px + dx, py + dy});
                    }
                }
            }
        }
    }
    return regions;
}

double ink_overlap(const GreyImage& a, const GreyImage& b) {
    if (a.width != b.width || a.height != b.height) {
        return 0;
    }
    size_t both = 0;
    size_t either = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const bool in_a = a.pixels[i] < 128;
        const bool in_b = b.pixels[i] < 128;
        both += in_a && in_b;
        either += in_a || in_b;
    }
    // Two pictures without ink agree fully, and 0 / 0 is avoided; 3 shared pixels of 4 inked ones
    // give 0.75.
    return either == 0 ? 1.0 : double(both) / double(either);
}

int largest_difference(const GreyImage& a, const GreyImage& b) {
    if (a.width != b.width || a.height != b.height) {
        return 255;
    }
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    }
    return largest;
}

} // namespace quilmar::test
