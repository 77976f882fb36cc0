/*
 * Converts an Image of either sample width into three 8-bit forms: RGBA, the same channels, or
 * luma. Each public function visits the variant, and the matching template walks the raster's
 * interleaved samples. to8 narrows each sample: it returns an 8-bit sample unchanged and rescales
 * a 16-bit one with rounding.
 */
#include "imaging/image.hpp"

namespace quillmere::imaging {
namespace {

std::uint8_t to8(std::uint8_t value) noexcept { return value; }
std::uint8_t to8(std::uint16_t value) noexcept {
  // Rounds to nearest: 257 gives (65535 + 32767) / 65535 = 1, and 65535 gives 255. The largest
  // sum, 65535 * 255 + 32767, fits in 32 bits.
  return static_cast<std::uint8_t>((std::uint32_t{value} * 255U + 32767U) / 65535U);
}

template <typename T>
Raster8 rgba_of(const Raster<T>& source) {
  Raster8 out(source.width(), source.height(), 4);
  const std::size_t pixels = std::size_t{source.width()} * source.height();
  const std::uint8_t channels = source.channels();
  const T* in = source.samples().data();
  std::uint8_t* dst = out.samples().data();
  for (std::size_t p = 0; p < pixels; ++p, in += channels, dst += 4) {
    expand_to_rgba(in, channels, std::uint8_t{255}, [](T value) { return to8(value); }, dst);
  }
  return out;
}

template <typename T>
Raster8 samples8_of(const Raster<T>& source) {
  Raster8 out(source.width(), source.height(), source.channels());
  std::ranges::transform(source.samples(), out.samples().begin(), [](T value) { return to8(value); });
  return out;
}

template <typename T>
std::vector<std::uint8_t> luma_of(const Raster<T>& source) {
  const std::size_t pixels = std::size_t{source.width()} * source.height();
  std::vector<std::uint8_t> out(pixels);
  const std::uint8_t channels = source.channels();
  const T* in = source.samples().data();
  for (std::size_t p = 0; p < pixels; ++p, in += channels) {
    // With one or two channels, the grey sample is the luma, and the stride steps over a second
    // (alpha) sample.
    if (channels < 3) {
      out[p] = to8(in[0]);
    } else {
      const std::uint32_t r = to8(in[0]);
      const std::uint32_t g = to8(in[1]);
      const std::uint32_t b = to8(in[2]);
      // The weights sum to 16384, so adding 8192 rounds the shift to nearest, and the largest sum,
      // 255 * 16384 + 8192, stays under 2^22.
      out[p] = static_cast<std::uint8_t>((4899U * r + 9617U * g + 1868U * b + 8192U) >> 14U);
    }
  }
  return out;
}

}  // namespace

Raster8 to_rgba8(const Image& image) {
  return image.visit([](const auto& raster) { return rgba_of(raster); });
}

Raster8 to_8bit(const Image& image) {
  return image.visit([](const auto& raster) { return samples8_of(raster); });
}

std::vector<std::uint8_t> to_luma8(const Image& image) {
  return image.visit([](const auto& raster) { return luma_of(raster); });
}

}  // namespace quillmere::imaging
