#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "core/large_array.hpp"

namespace quillmere::imaging {

// Read-only rows of a raster owned elsewhere. A raster's storage stays where it is when the
// raster moves, so the rows stay valid as long as the storage lives.
template <typename T>
struct RasterRows {
  const T* samples = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t channels = 0;

  const T* row(std::uint32_t y) const noexcept { return samples + std::size_t{width} * channels * y; }
};

// A pixel raster: rows top to bottom, samples interleaved (1 grey, 2 grey+alpha, 3 RGB,
// 4 RGBA; alpha straight). The buffer is left uninitialised on construction: every producer
// writes each sample.
template <typename T>
class Raster {
 public:
  using Sample = T;

  Raster() = default;
  Raster(std::uint32_t width, std::uint32_t height, std::uint8_t channels)
      : width_(width), height_(height), channels_(channels),
        samples_(make_large_array_for_overwrite<T>(sample_count())) {}

  Raster(Raster&&) noexcept = default;
  Raster& operator=(Raster&&) noexcept = default;
  ~Raster() = default;

  // Copies are explicit: images are large.
  Raster clone() const {
    Raster copy(width_, height_, channels_);
    std::copy_n(samples_.get(), sample_count(), copy.samples_.get());
    return copy;
  }

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  std::uint8_t channels() const noexcept { return channels_; }
  std::size_t row_samples() const noexcept { return std::size_t{width_} * channels_; }
  std::size_t sample_count() const noexcept { return row_samples() * height_; }

  std::span<T> samples() noexcept { return {samples_.get(), sample_count()}; }
  std::span<const T> samples() const noexcept { return {samples_.get(), sample_count()}; }
  T* row(std::uint32_t y) noexcept { return samples_.get() + row_samples() * y; }
  const T* row(std::uint32_t y) const noexcept { return samples_.get() + row_samples() * y; }
  RasterRows<T> rows() const noexcept { return {samples_.get(), width_, height_, channels_}; }
  T* pixel(std::uint32_t x, std::uint32_t y) noexcept { return row(y) + std::size_t{x} * channels_; }
  const T* pixel(std::uint32_t x, std::uint32_t y) const noexcept {
    return row(y) + std::size_t{x} * channels_;
  }

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint8_t channels_ = 0;
  LargeArray<T> samples_;
};

using Raster8 = Raster<std::uint8_t>;
using Raster16 = Raster<std::uint16_t>;

// An image in the pixel format its decoder produced: 8 or 16 bits per sample, 1 to 4 channels.
class Image {
 public:
  Image() = default;
  Image(Raster8 raster) : pixels_(std::move(raster)) {}    // NOLINT: implicit by design
  Image(Raster16 raster) : pixels_(std::move(raster)) {}   // NOLINT: implicit by design

  Image clone() const {
    return std::visit([](const auto& raster) { return Image(raster.clone()); }, pixels_);
  }

  std::uint32_t width() const noexcept {
    return std::visit([](const auto& raster) { return raster.width(); }, pixels_);
  }
  std::uint32_t height() const noexcept {
    return std::visit([](const auto& raster) { return raster.height(); }, pixels_);
  }
  std::uint8_t channels() const noexcept {
    return std::visit([](const auto& raster) { return raster.channels(); }, pixels_);
  }
  bool is_16bit() const noexcept { return std::holds_alternative<Raster16>(pixels_); }

  template <typename F>
  decltype(auto) visit(F&& f) {
    return std::visit(std::forward<F>(f), pixels_);
  }
  template <typename F>
  decltype(auto) visit(F&& f) const {
    return std::visit(std::forward<F>(f), pixels_);
  }

 private:
  std::variant<Raster8, Raster16> pixels_;
};

// One pixel of `channels` samples as RGBA: each sample through `convert`, grey copied into
// red, green and blue, a missing alpha `opaque`.
template <typename In, typename Out, typename Convert>
inline void expand_to_rgba(const In* in, std::uint8_t channels, Out opaque, Convert convert, Out* out) noexcept {
  switch (channels) {
    case 1: out[0] = out[1] = out[2] = convert(in[0]); out[3] = opaque; break;
    case 2: out[0] = out[1] = out[2] = convert(in[0]); out[3] = convert(in[1]); break;
    case 3: out[0] = convert(in[0]); out[1] = convert(in[1]); out[2] = convert(in[2]); out[3] = opaque; break;
    default: out[0] = convert(in[0]); out[1] = convert(in[1]); out[2] = convert(in[2]); out[3] = convert(in[3]); break;
  }
}

// The photo as 8-bit RGBA, straight alpha. 16-bit samples are scaled with rounding; grey
// is copied into red, green and blue; a missing alpha is 255.
Raster8 to_rgba8(const Image& image);

// The image with 8-bit samples and its own channels, 16-bit samples scaled as to_rgba8 scales
// them; an 8-bit image is copied.
Raster8 to_8bit(const Image& image);

// 8-bit luma (ITU-R BT.601 in 14-bit fixed point, a grey pixel maps to itself):
// Y = (4899 R + 9617 G + 1868 B + 8192) >> 14. Alpha is ignored. Rows top to bottom,
// width bytes each.
std::vector<std::uint8_t> to_luma8(const Image& image);

}  // namespace quillmere::imaging
