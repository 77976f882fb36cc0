#include "imaging/composite.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere::imaging {
namespace {

std::uint8_t truncate8(float value) noexcept {
  if (!(value > 0.0F)) return 0;
  if (value >= 255.0F) return 255;
  return static_cast<std::uint8_t>(value);
}

void blend(std::uint8_t* photo, const std::uint8_t* mark) noexcept {
  const std::uint8_t mark_alpha = mark[3];
  if (mark_alpha == 0) return;
  if (mark_alpha == 255) {
    std::copy_n(mark, 4, photo);
    return;
  }
  const float a = static_cast<float>(mark_alpha) / 255.0F;
  if (photo[3] == 255) {
    // b = 1: the result is opaque; the general formula would lose it to rounding.
    for (int c = 0; c < 3; ++c) {
      photo[c] = truncate8(static_cast<float>(mark[c]) * a + static_cast<float>(photo[c]) * (1.0F - a));
    }
    return;
  }
  const float b = static_cast<float>(photo[3]) / 255.0F;
  const float alpha = a + b - a * b;
  for (int c = 0; c < 3; ++c) {
    photo[c] = truncate8((static_cast<float>(mark[c]) * a + static_cast<float>(photo[c]) * b * (1.0F - a)) / alpha);
  }
  photo[3] = truncate8(alpha * 255.0F);
}

}  // namespace

void composite_over(Raster8& photo, const Raster8& mark, std::int64_t x, std::int64_t y) {
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t top = std::max<std::int64_t>(0, y);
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
    const float scaled = std::round(static_cast<float>(a) * opacity);
    lut[a] = static_cast<std::uint8_t>(std::clamp(scaled, 0.0F, 255.0F));
  }
  const auto samples = rgba.samples();
  for (std::size_t i = 3; i < samples.size(); i += 4) samples[i] = lut[samples[i]];
}

}  // namespace quillmere::imaging
