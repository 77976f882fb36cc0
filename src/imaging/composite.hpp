#pragma once

#include <cstdint>

#include "imaging/image.hpp"

namespace quillmere::imaging {

// Source-over compositing of an RGBA mark onto an RGBA photo (both 8-bit, straight alpha)
// with the mark's top-left at (x, y), which may be negative or beyond the photo: mark pixels
// outside the photo are ignored. A mark pixel of alpha 0 leaves the photo pixel, one of 255
// replaces it; otherwise, with a = mark alpha / 255 and b = photo alpha / 255, the alpha is
// a + b - a b and each colour (mark a + photo b (1 - a)) / alpha, truncated to 8 bits.
void composite_over(Raster8& photo, const Raster8& mark, std::int64_t x, std::int64_t y);

// Every alpha a of an RGBA image becomes round(a x opacity), halves away from zero, within
// 0..255; opacity is expected already clamped to 0..1.
void scale_alpha(Raster8& rgba, float opacity);

}  // namespace quillmere::imaging
