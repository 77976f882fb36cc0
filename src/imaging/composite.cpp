/*
 * Blends an RGBA mark onto an RGBA photo, clipped to where they overlap, and rescales an image's
 * alpha through a lookup table. composite_over walks the overlapping rows and hands each pixel
 * pair to blend, stepping both rasters four bytes per pixel.
 */
#include "imaging/composite.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere::imaging {
namespace {

// The source-over formula in exact integer arithmetic, truncated: with a = ma / 255 and
// b = pa / 255, alpha = a + b - a b and colour = (mark a + photo b (1 - a)) / alpha.
void blend(std::uint8_t* photo, const std::uint8_t* mark) noexcept {
  const std::uint32_t ma = mark[3];
  if (ma == 0) return;
  if (ma == 255) {
    std::copy_n(mark, 4, photo);
    return;
  }
  const std::uint32_t pa = photo[3];
  // ma lies in 1..254 here, so the denominator is positive. Example: ma 128 over pa 0 gives 32
  // 640, an alpha of 128 and the mark's colour unchanged.
  const std::uint32_t denominator = 255 * ma + 255 * pa - ma * pa;  // alpha x 255^2, > 0 here
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t numerator = mark[c] * ma * 255 + photo[c] * pa * (255 - ma);
    photo[c] = static_cast<std::uint8_t>(numerator / denominator);
  }
  photo[3] = static_cast<std::uint8_t>(denominator / 255);
}

}  // namespace

void composite_over(Raster8& photo, const Raster8& mark, std::int64_t x, std::int64_t y) {
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t top = std::max<std::int64_t>(0, y);
  // Example: x -10, a mark 50 wide and a photo 30 wide give photo columns 0..29 taking mark
  // columns 10..39. A mark wholly outside leaves right <= left, and nothing is drawn.
  const std::int64_t right = std::min<std::int64_t>(photo.width(), x + std::int64_t{mark.width()});
  const std::int64_t bottom = std::min<std::int64_t>(photo.height(), y + std::int64_t{mark.height()});
  for (std::int64_t py = top; py < bottom; ++py) {
    std::uint8_t* target = photo.pixel(static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(py));
    const std::uint8_t* source =
        mark.pixel(static_cast<std::uint32_t>(left - x), static_cast<std::uint32_t>(py - y));
    for (std::int64_t px = left; px < right; ++px, target += 4, source += 4) blend(target, source);
  }
}

void scale_alpha(Raster8& rgba, float opacity) {
  std::uint8_t lut[256];
  for (int a = 0; a < 256; ++a) {
    // Example: opacity 0.5 turns alpha 255 into 128.
    const float scaled = std::round(static_cast<float>(a) * opacity);
    lut[a] = static_cast<std::uint8_t>(std::clamp(scaled, 0.0F, 255.0F));
  }
  const auto samples = rgba.samples();
  for (std::size_t i = 3; i < samples.size(); i += 4) samples[i] = lut[samples[i]];
}

}  // namespace quillmere::imaging
