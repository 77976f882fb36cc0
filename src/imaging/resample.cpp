#include "imaging/resample.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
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

// `source` samples standing for `extent` units of the plane (sample j centred on j + 0.5),
// resampled to `target` samples spread over the same extent.
Kernel make_kernel(std::uint32_t source, std::uint32_t target, double extent) {
  Kernel kernel;
  kernel.first.resize(target);
  kernel.count.resize(target);
  kernel.offset.resize(target);
  const double scale = static_cast<double>(target) / extent;
  const double stretch = std::max(1.0, 1.0 / scale);
  const double support = kLobes * stretch;
  std::vector<double> raw;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double center = (i + 0.5) / scale;
    const auto lo = static_cast<std::int64_t>(std::clamp(std::floor(center - support), 0.0, source - 1.0));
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

// How one axis is resampled. Reductions of 16 times or more first average boxes of `box`
// samples (the last box takes what remains), so that Lanczos3 sees at most 16 source samples
// per output sample: its weights, taps and time stay proportional to the output, not the
// source. Ordinary photo fits reduce less and are untouched by it.
struct Axis {
  std::uint32_t box = 1;
  std::uint32_t samples = 0;  // after the box pass
  double extent = 0.0;        // in box samples
  bool identity = true;       // output sample i is source sample i
};

constexpr double kBoxFrom = 16.0;
constexpr double kBoxTo = 8.0;

Axis plan_axis(std::uint32_t source, std::uint32_t target, double extent) {
  if (!(extent > 0.0)) extent = source;
  Axis axis;
  const double stretch = extent / target;
  if (stretch >= kBoxFrom) axis.box = static_cast<std::uint32_t>(std::min(stretch / kBoxTo, static_cast<double>(source)));
  axis.samples = (source + axis.box - 1) / axis.box;
  axis.extent = extent / axis.box;
  axis.identity = axis.box == 1 && target == source && extent == static_cast<double>(source);
  return axis;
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

// sums[k] rounded and clamped to samples, as to_sample does, four at a time.
template <typename T>
void store_row(const float* sums, std::size_t n, T* out) noexcept {
  using Int4 = std::int32_t __attribute__((vector_size(16)));
  const Float4 zero = broadcast(0.0F);
  const Float4 top = broadcast(static_cast<float>(std::numeric_limits<T>::max()));
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Float4 v = load4(sums + k);
    v = v > zero ? v : zero;  // NaN gives 0
    v = v < top ? v : top;
    const Int4 rounded = __builtin_convertvector(v + broadcast(0.5F), Int4);
    for (std::size_t j = 0; j < 4; ++j) out[k + j] = static_cast<T>(rounded[j]);
  }
  for (; k < n; ++k) out[k] = to_sample<T>(sums[k]);
}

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

// The same eight at a time with AVX: each lane does the same operations, so the sums are
// bit for bit those of accumulate_row.
__attribute__((target("avx"))) void accumulate_row_avx(float* acc, const float* line, float weight, std::size_t n,
                                                        bool first) noexcept {
  using Float8 = float __attribute__((vector_size(32)));
  const Float8 w = {weight, weight, weight, weight, weight, weight, weight, weight};
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    Float8 sum = {};
    if (!first) std::memcpy(&sum, acc + k, sizeof sum);
    Float8 x;
    std::memcpy(&x, line + k, sizeof x);
    sum += w * x;
    std::memcpy(acc + k, &sum, sizeof sum);
  }
  for (; k < n; ++k) acc[k] = (first ? 0.0F : acc[k]) + weight * line[k];
}

// Floats per pixel in the horizontal pass: RGB is padded to four so that each tap is one
// four-wide multiply-add.
template <std::size_t C>
constexpr std::size_t kPadded = C == 3 ? 4 : C;

// A source row as floats, kPadded<C> per pixel, padding 0.
template <typename T, std::size_t C>
void load_row(const T* source, std::uint32_t width, float* line) noexcept {
  constexpr std::size_t P = kPadded<C>;
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t c = 0; c < C; ++c) line[x * P + c] = static_cast<float>(source[x * C + c]);
    for (std::size_t c = C; c < P; ++c) line[x * P + c] = 0.0F;
  }
}

// Adds a source row into box sums, `box` source pixels per sum (the last sum takes the rest).
template <typename T, std::size_t C>
void add_boxed_row(const T* source, std::uint32_t width, std::uint32_t box, float* sums) noexcept {
  constexpr std::size_t P = kPadded<C>;
  for (std::uint32_t x = 0, b = 0; x < width; x += box, ++b) {
    const std::uint32_t end = std::min(width, x + box);
    float total[C] = {};
    for (std::uint32_t k = x; k < end; ++k) {
      for (std::size_t c = 0; c < C; ++c) total[c] += static_cast<float>(source[std::size_t{k} * C + c]);
    }
    for (std::size_t c = 0; c < C; ++c) sums[b * P + c] += total[c];
  }
}

// A loaded row filtered horizontally into `out` (target width x C floats).
template <std::size_t C>
void filter_row(const float* line, const Kernel& kernel, float* out) noexcept {
  constexpr std::size_t P = kPadded<C>;
  const std::size_t target = kernel.first.size();
  for (std::size_t i = 0; i < target; ++i) {
    const float* w = kernel.weights.data() + kernel.offset[i];
    const float* s = line + std::size_t{kernel.first[i]} * P;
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

// filter_row for four floats per pixel with AVX: an even and an odd tap in one eight-wide
// multiply-add, the even sum in the low half and the odd in the high, so the sums are bit for
// bit those of filter_row.
template <std::size_t C>
__attribute__((target("avx"))) void filter_row_avx(const float* line, const Kernel& kernel, float* out) noexcept {
  static_assert(kPadded<C> == 4);
  using Float8 = float __attribute__((vector_size(32)));
  const std::size_t target = kernel.first.size();
  for (std::size_t i = 0; i < target; ++i) {
    const float* w = kernel.weights.data() + kernel.offset[i];
    const float* s = line + std::size_t{kernel.first[i]} * 4;
    const std::uint32_t count = kernel.count[i];
    Float8 both = {};
    std::uint32_t t = 0;
    for (; t + 2 <= count; t += 2) {
      const Float8 weights = {w[t], w[t], w[t], w[t], w[t + 1], w[t + 1], w[t + 1], w[t + 1]};
      Float8 pixels;
      std::memcpy(&pixels, s + std::size_t{t} * 4, sizeof pixels);
      both += weights * pixels;
    }
    Float4 even = {both[0], both[1], both[2], both[3]};
    const Float4 odd = {both[4], both[5], both[6], both[7]};
    if (t < count) {
      Float4 pixel;
      std::memcpy(&pixel, s + std::size_t{t} * 4, sizeof pixel);
      even += Float4{w[t], w[t], w[t], w[t]} * pixel;
    }
    const Float4 sum = even + odd;
    for (std::size_t c = 0; c < C; ++c) out[i * C + c] = sum[c];
  }
}

// The row passes for this processor: AVX where it has it.
struct RowPasses {
  void (*accumulate)(float*, const float*, float, std::size_t, bool) noexcept;
  bool avx;

  static RowPasses detect() noexcept {
    const bool avx = __builtin_cpu_supports("avx") != 0;
    return {avx ? accumulate_row_avx : accumulate_row, avx};
  }

  template <std::size_t C>
  void filter(const float* line, const Kernel& kernel, float* out) const noexcept {
    if constexpr (kPadded<C> == 4) {
      if (avx) return filter_row_avx<C>(line, kernel, out);
    }
    filter_row<C>(line, kernel, out);
  }
};

// Packs a loaded row (kPadded<C> floats per pixel) to C floats per pixel.
template <std::size_t C>
void pack_row(const float* line, std::size_t width, float* out) noexcept {
  constexpr std::size_t P = kPadded<C>;
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t c = 0; c < C; ++c) out[x * C + c] = line[x * P + c];
  }
}

// What a resize of rows still being written needs besides them: when each row is in, and
// whom to tell which rows it will not read again.
struct Streaming {
  const RowProgress& arriving;
  RowsPassed& passed;
};

template <typename T, std::size_t C>
Raster<T> resize_channels(RasterRows<T> source, Size size, Threads threads, Extent extent,
                          const Streaming* streaming) {
  constexpr std::size_t P = kPadded<C>;
  Raster<T> out(size.width, size.height, source.channels);
  const Axis ax = plan_axis(source.width, size.width, extent.width);
  const Axis ay = plan_axis(source.height, size.height, extent.height);
  const bool horizontal = !ax.identity;
  const bool vertical = !ay.identity;
  const Kernel columns = horizontal ? make_kernel(ax.samples, size.width, ax.extent) : Kernel{};
  const Kernel rows = vertical ? make_kernel(ay.samples, size.height, ay.extent) : Kernel{};
  const std::size_t row_samples = std::size_t{size.width} * C;
  const RowPasses passes = RowPasses::detect();

  // The first source row that output row y reads.
  const auto first_source_row = [&](std::size_t y) {
    return (vertical ? rows.first[y] : static_cast<std::uint32_t>(y)) * ay.box;
  };
  // When streaming, the lowest source row each band may still read, and a report of the lowest
  // of them all once a band has moved on.
  std::vector<std::atomic<std::uint32_t>> lowest;
  const auto move_on = [&](std::atomic<std::uint32_t>& mine, std::uint32_t row) {
    mine.store(row, std::memory_order_release);
    std::uint32_t all = source.height;
    for (const auto& band : lowest) all = std::min(all, band.load(std::memory_order_acquire));
    streaming->passed.passed(all);
  };

  // Output rows [begin, end); `low` is the band's lowest source row when streaming.
  const auto fit_rows = [&](std::size_t begin, std::size_t end, std::atomic<std::uint32_t>* low) {
    // Horizontally filtered (boxed) source rows, kept in a ring as long as a window needs them.
    const std::size_t ring_rows = vertical ? rows.max_count : 1;
    std::vector<float> ring(ring_rows * row_samples);
    std::vector<float> line(std::size_t{ax.samples} * P);
    std::vector<const float*> window(ring_rows);
    std::vector<float> sums(vertical ? row_samples : 0);
    std::int64_t next = -1;  // first (boxed) source row not yet in the ring
    bool abandoned = false;  // the source rows stopped arriving: the result is not wanted
    const auto produce = [&](std::uint32_t y) {
      float* slot = ring.data() + (y % ring_rows) * row_samples;
      const std::uint32_t top = y * ay.box;
      const std::uint32_t bottom = std::min(source.height, top + ay.box);
      if (streaming != nullptr && !streaming->arriving.wait_for(bottom)) {
        abandoned = true;
        return;
      }
      if (ax.box == 1 && ay.box == 1) {
        load_row<T, C>(source.row(y), source.width, line.data());
      } else {
        std::fill(line.begin(), line.end(), 0.0F);
        for (std::uint32_t sy = top; sy < bottom; ++sy) add_boxed_row<T, C>(source.row(sy), source.width, ax.box, line.data());
        for (std::uint32_t b = 0; b < ax.samples; ++b) {
          const std::uint32_t cols = std::min(ax.box, source.width - b * ax.box);
          const float scale = 1.0F / static_cast<float>(std::uint64_t{cols} * (bottom - top));
          for (std::size_t c = 0; c < C; ++c) line[b * P + c] *= scale;
        }
      }
      if (horizontal) {
        passes.filter<C>(line.data(), columns, slot);
      } else {
        pack_row<C>(line.data(), size.width, slot);
      }
    };
    for (auto y = static_cast<std::uint32_t>(begin); y < end; ++y) {
      const std::uint32_t first = vertical ? rows.first[y] : y;
      const std::uint32_t count = vertical ? rows.count[y] : 1;
      if (low != nullptr && first_source_row(y) != low->load(std::memory_order_relaxed)) move_on(*low, first_source_row(y));
      if (next < first) next = first;
      for (; next < static_cast<std::int64_t>(first) + count && !abandoned; ++next) produce(static_cast<std::uint32_t>(next));
      if (abandoned) return;
      T* target = out.row(y);
      if (!vertical) {
        const float* only = ring.data() + (y % ring_rows) * row_samples;
        store_row(only, row_samples, target);
        continue;
      }
      const float* w = rows.weights.data() + rows.offset[y];
      for (std::uint32_t t = 0; t < count; ++t) window[t] = ring.data() + ((first + t) % ring_rows) * row_samples;
      float* acc = sums.data();
      passes.accumulate(acc, window[0], w[0], row_samples, true);
      for (std::uint32_t t = 1; t < count; ++t) passes.accumulate(acc, window[t], w[t], row_samples, false);
      store_row(acc, row_samples, target);
    }
    if (low != nullptr) move_on(*low, source.height);
  };

  const std::size_t workers = threads.resolve();
  if (streaming == nullptr) {
    // One range per thread: each range refills its ring at its top edge, so small ranges
    // would filter the rows there again.
    const std::size_t per_thread = std::size_t{size.height} / workers;
    parallel_for(size.height, threads, std::max<std::size_t>(16, per_thread),
                 [&](std::size_t begin, std::size_t end) { fit_rows(begin, end, nullptr); });
    return out;
  }
  // One band per thread, each following the decoder down its part of the image.
  const std::size_t bands = std::clamp<std::size_t>(size.height / 16, 1, workers);
  const auto band_start = [&](std::size_t band) { return std::size_t{size.height} * band / bands; };
  lowest = std::vector<std::atomic<std::uint32_t>>(bands);
  for (std::size_t band = 0; band < bands; ++band) lowest[band].store(first_source_row(band_start(band)));
  parallel_for(bands, threads, 1, [&](std::size_t first_band, std::size_t end_band) {
    for (std::size_t band = first_band; band < end_band; ++band) fit_rows(band_start(band), band_start(band + 1), &lowest[band]);
  });
  return out;
}

template <typename T>
Raster<T> resize_rows(RasterRows<T> source, Size size, Threads threads, Extent extent, const Streaming* streaming) {
  switch (source.channels) {
    case 1: return resize_channels<T, 1>(source, size, threads, extent, streaming);
    case 2: return resize_channels<T, 2>(source, size, threads, extent, streaming);
    case 3: return resize_channels<T, 3>(source, size, threads, extent, streaming);
    default: return resize_channels<T, 4>(source, size, threads, extent, streaming);
  }
}

}  // namespace

template <typename T>
Raster<T> resize_lanczos3(const Raster<T>& source, Size size, Threads threads, Extent extent) {
  return resize_rows(source.rows(), size, threads, extent, nullptr);
}

Raster8 resize_lanczos3_as_rows_arrive(RasterRows<std::uint8_t> source, Size size, Threads threads, Extent extent,
                                       const RowProgress& arriving, RowsPassed& passed) {
  const Streaming streaming{arriving, passed};
  return resize_rows(source, size, threads, extent, &streaming);
}

template Raster8 resize_lanczos3(const Raster8&, Size, Threads, Extent);
template Raster16 resize_lanczos3(const Raster16&, Size, Threads, Extent);

Image resize_lanczos3(const Image& source, Size size, Threads threads, Extent extent) {
  return source.visit([&](const auto& raster) { return Image(resize_lanczos3(raster, size, threads, extent)); });
}

Image fit_within(const Image& image, std::uint32_t limit, Threads threads) {
  const Size size{image.width(), image.height()};
  if (!needs_fit(size, limit)) return image.clone();
  return resize_lanczos3(image, fit_size(size, limit), threads);
}

}  // namespace quillmere::imaging
