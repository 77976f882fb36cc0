#include "imaging/resample.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <type_traits>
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

// The most taps an output sample of `axis` draws from, `target` samples in all.
std::uint64_t taps_of(const Axis& axis, std::uint32_t target) noexcept {
  if (axis.identity) return 1;
  const double support = kLobes * std::max(1.0, axis.extent / std::max(target, 1U));
  return std::min<std::uint64_t>(axis.samples, static_cast<std::uint64_t>(2.0 * support) + 2);
}

// A kernel of `target` samples of `taps` each: first, count, offset, and the weights, whose
// vector may grow to twice their number.
std::uint64_t kernel_bytes(std::uint32_t target, std::uint64_t taps) noexcept {
  return std::uint64_t{target} * (2 * sizeof(std::uint32_t) + sizeof(std::size_t) + 2 * taps * sizeof(float));
}

// What one thread holds for its rows on axes `ax` and `ay` to `target`: the ring of rows it has
// filtered across (as many as an output row's taps), its source row and its window of taps.
std::uint64_t thread_row_bytes(const Axis& ax, const Axis& ay, Size target, std::uint64_t channels) noexcept {
  const std::uint64_t taps_y = taps_of(ay, target.height);
  const std::uint64_t padded = channels == 3 ? 4 : channels;
  const std::uint64_t ring = taps_y * target.width * channels * sizeof(float);
  const std::uint64_t line = std::uint64_t{ax.samples} * padded * sizeof(float);
  const std::uint64_t window = taps_y * sizeof(const float*);
  return ring + line + window;
}

// The threads whose rows of `per_thread` bytes each `row_bytes` has room for: at least one.
unsigned threads_within(std::uint64_t per_thread, std::uint64_t row_bytes) noexcept {
  const std::uint64_t room = row_bytes / std::max<std::uint64_t>(1, per_thread);
  return static_cast<unsigned>(std::clamp<std::uint64_t>(room, 1, std::numeric_limits<unsigned>::max()));
}

// The fewest output rows a thread takes: a resize to `height` rows runs on at most
// max(1, height / kRowsPerThread) threads.
constexpr std::uint32_t kRowsPerThread = 16;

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

// Eight floats: one AVX register, or two SSE ones where the processor has no AVX.
using Float8 = float __attribute__((vector_size(32)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Int8 = std::int32_t __attribute__((vector_size(32)));

// out[k] = the weighted sum of rows[t][k] over the taps, rounded and clamped as to_sample does,
// for k < n. Each sum starts at 0 and adds the taps in order, kUnroll Vecs of lanes at a time
// and one sample at a time at the end: every lane does the same operations whatever the width,
// so every width gives the same samples. No row of sums goes through memory.
template <typename Vec, typename T>
[[gnu::always_inline]] inline void blend_lanes(const float* const* rows, const float* weights, std::uint32_t taps,
                                               std::size_t n, T* out) noexcept {
  using Int = std::conditional_t<sizeof(Vec) == sizeof(Float4), Int4, Int8>;
  constexpr std::size_t kLanes = sizeof(Vec) / sizeof(float);
  constexpr std::size_t kUnroll = 4;
  constexpr std::size_t kStep = kLanes * kUnroll;
  const Vec zero = {};
  const Vec top = zero + static_cast<float>(std::numeric_limits<T>::max());
  std::size_t k = 0;
  for (; k + kStep <= n; k += kStep) {
    Vec sums[kUnroll] = {};
    for (std::uint32_t t = 0; t < taps; ++t) {
      const Vec w = zero + weights[t];
      for (std::size_t u = 0; u < kUnroll; ++u) {
        Vec x;
        std::memcpy(&x, rows[t] + k + u * kLanes, sizeof x);
        sums[u] += w * x;
      }
    }
    for (std::size_t u = 0; u < kUnroll; ++u) {
      Vec v = sums[u] > zero ? sums[u] : zero;  // NaN gives 0
      v = v < top ? v : top;
      const Int rounded = __builtin_convertvector(v + 0.5F, Int);
      for (std::size_t j = 0; j < kLanes; ++j) out[k + u * kLanes + j] = static_cast<T>(rounded[j]);
    }
  }
  for (; k < n; ++k) {
    float sum = 0.0F;
    for (std::uint32_t t = 0; t < taps; ++t) sum += weights[t] * rows[t][k];
    out[k] = to_sample<T>(sum);
  }
}

template <typename T>
void blend_rows(const float* const* rows, const float* weights, std::uint32_t taps, std::size_t n, T* out) noexcept {
  blend_lanes<Float4>(rows, weights, taps, n, out);
}

template <typename T>
__attribute__((target("avx"))) void blend_rows_avx(const float* const* rows, const float* weights, std::uint32_t taps,
                                                    std::size_t n, T* out) noexcept {
  blend_lanes<Float8>(rows, weights, taps, n, out);
}

// Floats per pixel in the horizontal pass: RGB is padded to four so that each tap is one
// four-wide multiply-add.
template <std::size_t C>
constexpr std::size_t kPadded = C == 3 ? 4 : C;

// Source pixel x of a row of `channels` samples, expanded to RGBA as to_rgba8 expands 8-bit
// pixels, as floats.
template <typename T>
void expanded_pixel(const T* source, std::uint8_t channels, std::size_t x, float* out) noexcept {
  constexpr auto kOpaque = static_cast<float>(std::numeric_limits<T>::max());
  expand_to_rgba(source + x * channels, channels, kOpaque, [](T value) { return static_cast<float>(value); }, out);
}

// A source row as floats, kPadded<C> per pixel, padding 0. A row of `channels` other than C
// (C being 4) is expanded to RGBA.
template <typename T, std::size_t C>
void load_row(const T* source, std::uint8_t channels, std::uint32_t width, float* line) noexcept {
  constexpr std::size_t P = kPadded<C>;
  if constexpr (C == 4) {
    if (channels != C) {
      for (std::size_t x = 0; x < width; ++x) expanded_pixel(source, channels, x, line + x * P);
      return;
    }
  }
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t c = 0; c < C; ++c) line[x * P + c] = static_cast<float>(source[x * C + c]);
    for (std::size_t c = C; c < P; ++c) line[x * P + c] = 0.0F;
  }
}

// Adds a source row into box sums, `box` source pixels per sum (the last sum takes the rest).
// A row of `channels` other than C (C being 4) is expanded to RGBA.
template <typename T, std::size_t C>
void add_boxed_row(const T* source, std::uint8_t channels, std::uint32_t width, std::uint32_t box,
                   float* sums) noexcept {
  constexpr std::size_t P = kPadded<C>;
  for (std::uint32_t x = 0, b = 0; x < width; x += box, ++b) {
    const std::uint32_t end = std::min(width, x + box);
    float total[C] = {};
    for (std::uint32_t k = x; k < end; ++k) {
      float pixel[C];
      if constexpr (C == 4) {
        if (channels != C) {
          expanded_pixel(source, channels, k, pixel);
          for (std::size_t c = 0; c < C; ++c) total[c] += pixel[c];
          continue;
        }
      }
      for (std::size_t c = 0; c < C; ++c) total[c] += static_cast<float>(source[std::size_t{k} * C + c]);
    }
    for (std::size_t c = 0; c < C; ++c) sums[b * P + c] += total[c];
  }
}

// A loaded row of four floats per pixel filtered horizontally into `out` (target width x C
// floats). An even and an odd tap go in one eight-wide multiply-add, the even sum in the low
// half and the odd in the high: two interleaved sums halve the wait on each addition.
template <std::size_t C>
[[gnu::always_inline]] inline void filter_pixels4(const float* line, const Kernel& kernel, float* out) noexcept {
  static_assert(kPadded<C> == 4);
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
    if (t < count) even += broadcast(w[t]) * load4(s + std::size_t{t} * 4);
    const Float4 sum = even + odd;
    for (std::size_t c = 0; c < C; ++c) out[i * C + c] = sum[c];
  }
}

// A loaded row filtered horizontally into `out` (target width x C floats).
template <std::size_t C>
void filter_row(const float* line, const Kernel& kernel, float* out) noexcept {
  constexpr std::size_t P = kPadded<C>;
  if constexpr (P == 4) {
    filter_pixels4<C>(line, kernel, out);
  } else {
    const std::size_t target = kernel.first.size();
    for (std::size_t i = 0; i < target; ++i) {
      const float* w = kernel.weights.data() + kernel.offset[i];
      const float* s = line + std::size_t{kernel.first[i]} * P;
      float acc[P] = {};
      for (std::uint32_t t = 0; t < kernel.count[i]; ++t) {
        for (std::size_t c = 0; c < P; ++c) acc[c] += w[t] * s[std::size_t{t} * P + c];
      }
      for (std::size_t c = 0; c < C; ++c) out[i * C + c] = acc[c];
    }
  }
}

template <std::size_t C>
__attribute__((target("avx"))) void filter_row_avx(const float* line, const Kernel& kernel, float* out) noexcept {
  filter_pixels4<C>(line, kernel, out);
}

// The row passes of `path`: AVX for the widest where the processor has it, SSE otherwise.
struct RowPasses {
  bool avx;

  explicit RowPasses(VectorPath path) noexcept
      : avx(path == VectorPath::Widest && __builtin_cpu_supports("avx") != 0) {}

  template <typename T>
  void blend(const float* const* rows, const float* weights, std::uint32_t taps, std::size_t n, T* out) const noexcept {
    if (avx) return blend_rows_avx(rows, weights, taps, n, out);
    blend_rows(rows, weights, taps, n, out);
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

// One resize worked out: the plan and kernel of each axis, and the row passes.
template <typename T, std::size_t C>
struct ResizePlan {
  RasterRows<T> source;
  Size size;
  Axis ax;
  Axis ay;
  Kernel columns;
  Kernel rows;
  RowPasses passes;

  ResizePlan(RasterRows<T> from, Size to, Extent extent, VectorPath path)
      : source(from),
        size(to),
        ax(plan_axis(from.width, to.width, extent.width)),
        ay(plan_axis(from.height, to.height, extent.height)),
        columns(horizontal() ? make_kernel(ax.samples, to.width, ax.extent) : Kernel{}),
        rows(vertical() ? make_kernel(ay.samples, to.height, ay.extent) : Kernel{}),
        passes(path) {}

  bool horizontal() const noexcept { return !ax.identity; }
  bool vertical() const noexcept { return !ay.identity; }
  std::size_t row_samples() const noexcept { return std::size_t{size.width} * C; }
  // The (boxed) source rows output row y reads: [window_first(y), window_first(y) + window_count(y)).
  std::uint32_t window_first(std::uint32_t y) const noexcept { return vertical() ? rows.first[y] : y; }
  std::uint32_t window_count(std::uint32_t y) const noexcept { return vertical() ? rows.count[y] : 1; }
  // The first source row output row y reads.
  std::uint32_t first_source_row(std::uint32_t y) const noexcept { return window_first(y) * ay.box; }
};

// Boxed source row y (ay.box source rows, ax.box pixels per sample, averaged) as floats,
// kPadded<C> per sample.
template <typename T, std::size_t C>
void read_boxed_row(const ResizePlan<T, C>& plan, std::uint32_t y, std::span<float> line) noexcept {
  constexpr std::size_t P = kPadded<C>;
  const RasterRows<T>& source = plan.source;
  const std::uint32_t xbox = plan.ax.box;
  const std::uint32_t top = y * plan.ay.box;
  const std::uint32_t bottom = std::min(source.height, top + plan.ay.box);
  if (xbox == 1 && plan.ay.box == 1) {
    load_row<T, C>(source.row(y), source.channels, source.width, line.data());
    return;
  }
  std::ranges::fill(line, 0.0F);
  for (std::uint32_t sy = top; sy < bottom; ++sy) {
    add_boxed_row<T, C>(source.row(sy), source.channels, source.width, xbox, line.data());
  }
  for (std::uint32_t b = 0; b < plan.ax.samples; ++b) {
    const std::uint32_t cols = std::min(xbox, source.width - b * xbox);
    const float scale = 1.0F / static_cast<float>(std::uint64_t{cols} * (bottom - top));
    for (std::size_t c = 0; c < C; ++c) line[b * P + c] *= scale;
  }
}

// The horizontal stage of one band: boxed source rows filtered horizontally, in order, kept
// in a ring as long as a window of the vertical pass needs them.
template <typename T, std::size_t C>
class HorizontalRows {
 public:
  // `arriving`, when the source rows are still being written, says which are in.
  HorizontalRows(const ResizePlan<T, C>& plan, const RowProgress* arriving)
      : plan_(plan),
        arriving_(arriving),
        ring_rows_(plan.vertical() ? plan.rows.max_count : 1),
        ring_(ring_rows_ * plan.row_samples()),
        line_(std::size_t{plan.ax.samples} * kPadded<C>) {}

  // Makes rows [first, first + count) ready; false when the source rows stopped arriving.
  bool ready(std::uint32_t first, std::uint32_t count) {
    next_ = std::max<std::int64_t>(next_, first);
    for (; next_ < std::int64_t{first} + count; ++next_) {
      if (!produce(static_cast<std::uint32_t>(next_))) return false;
    }
    return true;
  }

  // Row y, once ready and while its window lasts.
  const float* row(std::uint32_t y) const noexcept { return ring_.data() + (y % ring_rows_) * plan_.row_samples(); }

 private:
  bool produce(std::uint32_t y) {
    const std::uint32_t bottom = std::min(plan_.source.height, y * plan_.ay.box + plan_.ay.box);
    if (arriving_ != nullptr && !arriving_->wait_for(bottom)) return false;
    read_boxed_row(plan_, y, line_);
    float* slot = ring_.data() + (y % ring_rows_) * plan_.row_samples();
    if (plan_.horizontal()) {
      plan_.passes.template filter<C>(line_.data(), plan_.columns, slot);
    } else {
      pack_row<C>(line_.data(), plan_.size.width, slot);
    }
    return true;
  }

  const ResizePlan<T, C>& plan_;
  const RowProgress* arriving_;
  std::size_t ring_rows_;
  std::vector<float> ring_;
  std::vector<float> line_;
  std::int64_t next_ = -1;  // first row not yet in the ring
};

// The vertical stage: output row y from its window of ready horizontal rows, listed in
// `window` (room for a pointer per tap).
template <typename T, std::size_t C>
void vertical_pass(const ResizePlan<T, C>& plan, const HorizontalRows<T, C>& rows, std::uint32_t y,
                   std::span<const float*> window, T* target) noexcept {
  const std::size_t n = plan.row_samples();
  if (!plan.vertical()) {
    // One tap of weight 1: the row itself, rounded and clamped.
    window[0] = rows.row(y);
    constexpr float kOne = 1.0F;
    return plan.passes.blend(window.data(), &kOne, 1, n, target);
  }
  const std::uint32_t first = plan.rows.first[y];
  const std::uint32_t taps = plan.rows.count[y];
  for (std::uint32_t t = 0; t < taps; ++t) window[t] = rows.row(first + t);
  plan.passes.blend(window.data(), plan.rows.weights.data() + plan.rows.offset[y], taps, n, target);
}

// For the bands of a resize of arriving rows, the lowest source row each may still read;
// `passed` hears the lowest of them all whenever a band moves on.
class BandFloors {
 public:
  BandFloors(std::size_t bands, std::uint32_t height, RowsPassed& passed) : floors_(bands), height_(height), passed_(passed) {}

  void start(std::size_t band, std::uint32_t row) noexcept { floors_[band].store(row); }

  // Band `band` reads no source row below `row` from now on.
  void move_on(std::size_t band, std::uint32_t row) noexcept {
    if (floors_[band].load(std::memory_order_relaxed) == row) return;
    floors_[band].store(row, std::memory_order_release);
    std::uint32_t all = height_;
    for (const auto& floor : floors_) all = std::min(all, floor.load(std::memory_order_acquire));
    passed_.passed(all);
  }

 private:
  std::vector<std::atomic<std::uint32_t>> floors_;
  std::uint32_t height_;
  RowsPassed& passed_;
};

// Output rows [begin, end) of one band; `floors`, when the source rows are still arriving,
// follows where the band reads.
struct Band {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  const RowProgress* arriving = nullptr;
  BandFloors* floors = nullptr;
  std::size_t index = 0;
};

template <typename T, std::size_t C>
void fit_band(const ResizePlan<T, C>& plan, Raster<T>& out, const Band& band) {
  HorizontalRows<T, C> rows(plan, band.arriving);
  std::vector<const float*> window(std::max(plan.rows.max_count, 1U));
  for (std::uint32_t y = band.begin; y < band.end; ++y) {
    if (band.floors != nullptr) band.floors->move_on(band.index, plan.first_source_row(y));
    if (!rows.ready(plan.window_first(y), plan.window_count(y))) return;  // abandoned: the result is not wanted
    vertical_pass(plan, rows, y, window, out.row(y));
  }
  if (band.floors != nullptr) band.floors->move_on(band.index, plan.source.height);
}

// A resize of finished rows: one range per thread, since each range refills its ring at its
// top edge and small ranges would filter the rows there again.
template <typename T, std::size_t C>
void fit_in_ranges(const ResizePlan<T, C>& plan, Raster<T>& out, Threads threads) {
  const std::size_t height = plan.size.height;
  const std::size_t per_thread = height / threads.resolve();
  const std::size_t min_rows = std::max<std::size_t>(kRowsPerThread, per_thread);
  parallel_for(height, threads, min_rows, [&](std::size_t begin, std::size_t end) {
    fit_band(plan, out, Band{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
  });
}

// A resize of arriving rows: one band per thread, each following the decoder down its part of
// the image.
template <typename T, std::size_t C>
void fit_following_rows(const ResizePlan<T, C>& plan, Raster<T>& out, Threads threads, const Streaming& streaming) {
  const std::size_t height = plan.size.height;
  const std::size_t bands = std::clamp<std::size_t>(height / kRowsPerThread, 1, threads.resolve());
  const auto band_start = [&](std::size_t band) { return static_cast<std::uint32_t>(height * band / bands); };
  BandFloors floors(bands, plan.source.height, streaming.passed);
  for (std::size_t band = 0; band < bands; ++band) floors.start(band, plan.first_source_row(band_start(band)));
  parallel_for(bands, threads, 1, [&](std::size_t first_band, std::size_t end_band) {
    for (std::size_t band = first_band; band < end_band; ++band) {
      fit_band(plan, out, Band{band_start(band), band_start(band + 1), &streaming.arriving, &floors, band});
    }
  });
}

// How one resize runs: on which threads, with what budget for their rows, and for a resize of
// arriving rows, what tells it they are in.
struct RunOn {
  Threads threads;
  std::uint64_t row_bytes = kResizeRowBytes;
  const Streaming* streaming = nullptr;
};

template <typename T, std::size_t C>
Raster<T> resize_channels(RasterRows<T> source, Size size, Extent extent, VectorPath path, const RunOn& run) {
  const ResizePlan<T, C> plan(source, size, extent, path);
  Raster<T> out(size.width, size.height, static_cast<std::uint8_t>(C));
  const unsigned room = threads_within(thread_row_bytes(plan.ax, plan.ay, size, C), run.row_bytes);
  const Threads threads{std::min(run.threads.resolve(), room), run.threads.pool};
  if (run.streaming == nullptr) {
    fit_in_ranges(plan, out, threads);
  } else {
    fit_following_rows(plan, out, threads, *run.streaming);
  }
  return out;
}

template <typename T>
Raster<T> resize_rows(RasterRows<T> source, Size size, Extent extent, VectorPath path, const RunOn& run) {
  switch (source.channels) {
    case 1: return resize_channels<T, 1>(source, size, extent, path, run);
    case 2: return resize_channels<T, 2>(source, size, extent, path, run);
    case 3: return resize_channels<T, 3>(source, size, extent, path, run);
    default: return resize_channels<T, 4>(source, size, extent, path, run);
  }
}

}  // namespace

template <typename T>
Raster<T> resize_lanczos3(const Raster<T>& source, Size size, Threads threads, Extent extent, VectorPath path,
                          std::uint64_t row_bytes) {
  return resize_rows(source.rows(), size, extent, path, RunOn{threads, row_bytes});
}

std::uint64_t resize_row_bytes(Size source, Size target, std::uint8_t channels) noexcept {
  return thread_row_bytes(plan_axis(source.width, target.width, 0.0), plan_axis(source.height, target.height, 0.0),
                          target, channels);
}

std::uint64_t resize_working_bytes(Size source, Size target, std::uint8_t channels, std::uint64_t row_bytes) noexcept {
  const Axis ax = plan_axis(source.width, target.width, 0.0);
  const Axis ay = plan_axis(source.height, target.height, 0.0);
  const std::uint64_t kernels = (ax.identity ? 0 : kernel_bytes(target.width, taps_of(ax, target.width))) +
                                (ay.identity ? 0 : kernel_bytes(target.height, taps_of(ay, target.height)));
  // At most as many threads as the budget has room for, and as the output's rows make ranges
  // for; bounded by the budget alone (not its room in whole threads), so that a larger resize
  // never holds less.
  const std::uint64_t per_thread = thread_row_bytes(ax, ay, target, channels);
  const std::uint64_t ranges = std::max<std::uint64_t>(1, target.height / kRowsPerThread);
  return kernels + std::min(std::max(row_bytes, per_thread), ranges * per_thread);
}

Raster8 resize_lanczos3_as_rows_arrive(RasterRows<std::uint8_t> source, Size size, Threads threads, Extent extent,
                                       const RowProgress& arriving, RowsPassed& passed) {
  const Streaming streaming{arriving, passed};
  return resize_rows(source, size, extent, VectorPath::Widest, RunOn{threads, kResizeRowBytes, &streaming});
}

template Raster8 resize_lanczos3(const Raster8&, Size, Threads, Extent, VectorPath, std::uint64_t);
template Raster16 resize_lanczos3(const Raster16&, Size, Threads, Extent, VectorPath, std::uint64_t);

Image resize_lanczos3(const Image& source, Size size, Threads threads, Extent extent, VectorPath path) {
  return source.visit(
      [&](const auto& raster) { return Image(resize_lanczos3(raster, size, threads, extent, path)); });
}

Raster8 resize_lanczos3_rgba8(const Image& source, Size size, Threads threads) {
  const auto resize = [&](const Raster8& raster) {
    return resize_channels<std::uint8_t, 4>(raster.rows(), size, {}, VectorPath::Widest, RunOn{threads});
  };
  return source.visit([&](const auto& raster) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(raster)>, Raster8>) {
      return resize(raster);
    } else {
      return resize(to_8bit(source));
    }
  });
}

Image fit_within(const Image& image, std::uint32_t limit, Threads threads) {
  const Size size{image.width(), image.height()};
  if (!needs_fit(size, limit)) return image.clone();
  return resize_lanczos3(image, fit_size(size, limit), threads);
}

}  // namespace quillmere::imaging
