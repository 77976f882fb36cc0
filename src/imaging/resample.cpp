#include "imaging/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace quillmere::imaging {

bool needs_fit(Size size, std::uint32_t limit) noexcept {
  return limit != 0 && std::max(size.width, size.height) > limit;
}

namespace {

std::uint32_t fitted_side(std::uint32_t side, double ratio) noexcept {
  const double scaled = std::round(static_cast<double>(side) * ratio);  // halves away from zero
  if (!(scaled >= 1.0)) return 1;
  if (scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(scaled);
}

}  // namespace

Size fit_size(Size size, std::uint32_t limit) noexcept {
  if (!needs_fit(size, limit)) return size;
  const double n = limit;
  const double ratio = std::min(n / size.width, n / size.height);
  return {fitted_side(size.width, ratio), fitted_side(size.height, ratio)};
}

namespace {

constexpr double kLobes = 3.0;

double lanczos3(double x) noexcept {
  x = std::abs(x);
  if (x < 1e-12) return 1.0;
  if (x >= kLobes) return 0.0;
  const double pix = std::numbers::pi * x;
  return kLobes * std::sin(pix) * std::sin(pix / kLobes) / (pix * pix);
}

// For every output coordinate, the first source index and the normalised weights of the
// source samples it draws from.
struct Kernel {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<std::size_t> offset;
  std::vector<float> weights;
  std::uint32_t max_count = 0;
};

Kernel make_kernel(std::uint32_t source, std::uint32_t target) {
  Kernel kernel;
  kernel.first.resize(target);
  kernel.count.resize(target);
  kernel.offset.resize(target);
  const double scale = static_cast<double>(target) / source;
  const double stretch = std::max(1.0, 1.0 / scale);
  const double support = kLobes * stretch;
  std::vector<double> raw;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double center = (i + 0.5) / scale;
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(center - support)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(source, std::ceil(center + support)));
    raw.clear();
    double sum = 0.0;
    for (std::int64_t j = lo; j < hi; ++j) {
      const double w = lanczos3((static_cast<double>(j) + 0.5 - center) / stretch);
      raw.push_back(w);
      sum += w;
    }
    kernel.first[i] = static_cast<std::uint32_t>(lo);
    kernel.offset[i] = kernel.weights.size();
    if (raw.empty() || sum == 0.0) {
      // Cannot happen for Lanczos3 with at least one source sample; keep the nearest one.
      kernel.first[i] = static_cast<std::uint32_t>(std::min<double>(source - 1, std::floor(center)));
      kernel.weights.push_back(1.0F);
      kernel.count[i] = 1;
    } else {
      for (const double w : raw) kernel.weights.push_back(static_cast<float>(w / sum));
      kernel.count[i] = static_cast<std::uint32_t>(raw.size());
    }
    kernel.max_count = std::max(kernel.max_count, kernel.count[i]);
  }
  return kernel;
}

template <typename T>
T to_sample(float value) noexcept {
  constexpr float kMax = static_cast<float>(std::numeric_limits<T>::max());
  if (!(value > 0.0F)) return 0;
  if (value >= kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(value + 0.5F);
}

// Four floats as one vector (GCC/Clang vector extension): the hot loops below do one
// multiply-add per four samples. Loads and stores go through memcpy, so no alignment is needed.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 load4(const float* p) noexcept {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline Float4 broadcast(float x) noexcept { return Float4{x, x, x, x}; }

// acc[k] = (first ? 0 : acc[k]) + weight x line[k] for k < n.
void accumulate_row(float* acc, const float* line, float weight, std::size_t n, bool first) noexcept {
  const Float4 w = broadcast(weight);
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Float4 sum = first ? Float4{0.0F, 0.0F, 0.0F, 0.0F} : load4(acc + k);
    sum += w * load4(line + k);
    std::memcpy(acc + k, &sum, sizeof sum);
  }
  for (; k < n; ++k) acc[k] = (first ? 0.0F : acc[k]) + weight * line[k];
}

// Floats per pixel in the horizontal pass: RGB is padded to four so that each tap is one
// four-wide multiply-add.
template <std::size_t C>
constexpr std::size_t kPadded = C == 3 ? 4 : C;

// One source row filtered horizontally into `out` (target width x C floats). `scratch` holds
// the source row as floats, kPadded<C> per pixel.
template <typename T, std::size_t C>
void filter_row(const T* source, std::uint32_t source_width, const Kernel& kernel, float* scratch,
                float* out) {
  constexpr std::size_t P = kPadded<C>;
  for (std::size_t x = 0; x < source_width; ++x) {
    for (std::size_t c = 0; c < C; ++c) scratch[x * P + c] = static_cast<float>(source[x * C + c]);
    for (std::size_t c = C; c < P; ++c) scratch[x * P + c] = 0.0F;
  }
  const std::size_t target = kernel.first.size();
  for (std::size_t i = 0; i < target; ++i) {
    const float* w = kernel.weights.data() + kernel.offset[i];
    const float* s = scratch + std::size_t{kernel.first[i]} * P;
    const std::uint32_t count = kernel.count[i];
    float acc[P] = {};
    if constexpr (P == 4) {
      // Two interleaved sums (even and odd taps) halve the wait on each addition.
      Float4 even = {0.0F, 0.0F, 0.0F, 0.0F};
      Float4 odd = {0.0F, 0.0F, 0.0F, 0.0F};
      std::uint32_t t = 0;
      for (; t + 2 <= count; t += 2) {
        even += broadcast(w[t]) * load4(s + std::size_t{t} * 4);
        odd += broadcast(w[t + 1]) * load4(s + std::size_t{t + 1} * 4);
      }
      if (t < count) even += broadcast(w[t]) * load4(s + std::size_t{t} * 4);
      const Float4 sum = even + odd;
      std::memcpy(acc, &sum, sizeof acc);
    } else {
      for (std::uint32_t t = 0; t < count; ++t) {
        for (std::size_t c = 0; c < P; ++c) acc[c] += w[t] * s[std::size_t{t} * P + c];
      }
    }
    for (std::size_t c = 0; c < C; ++c) out[i * C + c] = acc[c];
  }
}

template <typename T, std::size_t C>
void copy_row(const T* source, std::size_t samples, float* out) {
  for (std::size_t k = 0; k < samples; ++k) out[k] = static_cast<float>(source[k]);
}

template <typename T, std::size_t C>
Raster<T> resize_channels(const Raster<T>& source, Size size, Threads threads) {
  Raster<T> out(size.width, size.height, source.channels());
  const bool horizontal = size.width != source.width();
  const bool vertical = size.height != source.height();
  const Kernel columns = horizontal ? make_kernel(source.width(), size.width) : Kernel{};
  const Kernel rows = vertical ? make_kernel(source.height(), size.height) : Kernel{};
  const std::size_t row_samples = std::size_t{size.width} * C;

  parallel_ranges(size.height, threads, 16, [&](std::size_t begin, std::size_t end) {
    // Horizontally filtered source rows, kept in a ring as long as a window needs them.
    const std::size_t ring_rows = vertical ? rows.max_count : 1;
    std::vector<float> ring(ring_rows * row_samples);
    std::vector<float> scratch(horizontal ? std::size_t{source.width()} * kPadded<C> : 0);
    std::vector<const float*> window(ring_rows);
    std::vector<float> sums(vertical ? row_samples : 0);
    std::int64_t next = -1;  // first source row not yet in the ring
    const auto produce = [&](std::uint32_t y) {
      float* slot = ring.data() + (y % ring_rows) * row_samples;
      if (horizontal) {
        filter_row<T, C>(source.row(y), source.width(), columns, scratch.data(), slot);
      } else {
        copy_row<T, C>(source.row(y), row_samples, slot);
      }
    };
    for (auto y = static_cast<std::uint32_t>(begin); y < end; ++y) {
      const std::uint32_t first = vertical ? rows.first[y] : y;
      const std::uint32_t count = vertical ? rows.count[y] : 1;
      if (next < first) next = first;
      for (; next < static_cast<std::int64_t>(first) + count; ++next) produce(static_cast<std::uint32_t>(next));
      T* target = out.row(y);
      if (!vertical) {
        const float* only = ring.data() + (y % ring_rows) * row_samples;
        for (std::size_t k = 0; k < row_samples; ++k) target[k] = to_sample<T>(only[k]);
        continue;
      }
      const float* w = rows.weights.data() + rows.offset[y];
      for (std::uint32_t t = 0; t < count; ++t) window[t] = ring.data() + ((first + t) % ring_rows) * row_samples;
      float* acc = sums.data();
      accumulate_row(acc, window[0], w[0], row_samples, true);
      for (std::uint32_t t = 1; t < count; ++t) accumulate_row(acc, window[t], w[t], row_samples, false);
      for (std::size_t k = 0; k < row_samples; ++k) target[k] = to_sample<T>(acc[k]);
    }
  });
  return out;
}

}  // namespace

template <typename T>
Raster<T> resize_lanczos3(const Raster<T>& source, Size size, Threads threads) {
  switch (source.channels()) {
    case 1: return resize_channels<T, 1>(source, size, threads);
    case 2: return resize_channels<T, 2>(source, size, threads);
    case 3: return resize_channels<T, 3>(source, size, threads);
    default: return resize_channels<T, 4>(source, size, threads);
  }
}

template Raster8 resize_lanczos3(const Raster8&, Size, Threads);
template Raster16 resize_lanczos3(const Raster16&, Size, Threads);

Image resize_lanczos3(const Image& source, Size size, Threads threads) {
  return source.visit([&](const auto& raster) { return Image(resize_lanczos3(raster, size, threads)); });
}

Image fit_within(const Image& image, std::uint32_t limit, Threads threads) {
  const Size size{image.width(), image.height()};
  if (!needs_fit(size, limit)) return image.clone();
  return resize_lanczos3(image, fit_size(size, limit), threads);
}

}  // namespace quillmere::imaging
