// A sheet drawn into a grey picture by FreeType's own rasterizer: its
// stroker turns the chains into outlines, its outline renderer fills them,
// anti-aliased.
#pragma once

#include "imaging/grey_image.hpp"
#include "toolkit/sheet_layout.hpp"

namespace quilmar::imaging {

// Throws std::runtime_error if FreeType fails.
GreyImage rasterize_sheet(const toolkit::Sheet& sheet);

} // namespace quilmar::imaging
