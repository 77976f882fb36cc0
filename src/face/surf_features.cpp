/*
 * Builds the fixed patch pool at compile time and turns a 40x40 grey window into gradient features
 * over it. compute fills eight interleaved summed-area tables of signed and absolute gradients,
 * each split by the sign of the other gradient. feature then reads one patch's 2x2 cell sums from
 * those tables with corner lookups and L2-normalises the 32 values. compute must run on a window
 * before feature reads from it.
 */
#include "face/surf_features.hpp"

#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmere::face {
namespace {

// The enumeration order (format, then height, then y, then x) fixes each id. Height must be even
// and divisible by the height term, and width (height over that term, times the width term) must
// be even and within 16..40. For example, format (2,3) at height 30 has width 20, y only 0, and x
// 0 or 16.
constexpr std::array<FeaturePatch, kFeaturePoolSize> build_pool() {
  // Aspect formats as (width term, height term); each patch gets 2x2 cells.
  constexpr std::array<std::array<int, 2>, 5> formats{{{1, 1}, {1, 2}, {2, 1}, {2, 3}, {3, 2}}};
  constexpr int kMinSide = 16;
  constexpr int kStride = 16;
  std::array<FeaturePatch, kFeaturePoolSize> pool{};
  std::size_t next = 0;
  for (const auto& [wt, ht] : formats) {
    for (int h = kMinSide; h <= kWindowSize; ++h) {
      if (h % 2 != 0 || h % ht != 0) continue;
      const int w = h / ht * wt;
      if (w % 2 != 0 || w < kMinSide || w > kWindowSize) continue;
      for (int y = 0; y <= kWindowSize - h; y += kStride) {
        for (int x = 0; x <= kWindowSize - w; x += kStride) {
          pool.at(next++) = FeaturePatch{x, y, w, h};
        }
      }
    }
  }
  // kPool is constexpr, so reaching this throw, or pool.at running past the end, fails the build.
  if (next != kFeaturePoolSize) throw "feature pool size mismatch";  // compile-time check
  return pool;
}

constexpr std::array<FeaturePatch, kFeaturePoolSize> kPool = build_pool();

}  // namespace

const std::array<FeaturePatch, kFeaturePoolSize>& feature_pool() noexcept { return kPool; }

void WindowGradients::compute(std::span<const std::uint8_t, kWindowPixels> window) noexcept {
  constexpr int n = kWindowSize;
  constexpr auto un = static_cast<std::size_t>(n);
  // Gradients: central differences inside, doubled one-sided differences on the border.
  std::array<std::int32_t, kWindowPixels> gx{};
  std::array<std::int32_t, kWindowPixels> gy{};
  auto p = [&](std::size_t r, std::size_t c) { return static_cast<std::int32_t>(window[r * un + c]); };
  for (std::size_t r = 0; r < un; ++r) {
    std::int32_t* out = gx.data() + r * un;
    // Edge pixels 10 and 14 give 2 * 4 = 8, which matches the scale of a central difference taken
    // over two pixels.
    out[0] = 2 * (p(r, 1) - p(r, 0));
    for (std::size_t c = 1; c + 1 < un; ++c) out[c] = p(r, c + 1) - p(r, c - 1);
    out[un - 1] = 2 * (p(r, un - 1) - p(r, un - 2));
  }
  for (std::size_t c = 0; c < un; ++c) {
    gy[c] = 2 * (p(1, c) - p(0, c));
    gy[(un - 1) * un + c] = 2 * (p(un - 1, c) - p(un - 2, c));
  }
  for (std::size_t r = 1; r + 1 < un; ++r) {
    for (std::size_t c = 0; c < un; ++c) gy[r * un + c] = p(r + 1, c) - p(r - 1, c);
  }

  // Eight channels per pixel, summed along each row and added to the row above.
  std::int32_t* table = sums_.data();
  // Row 0 here and column 0 of each row below stay zero, so no rectangle sum needs edge cases.
  for (std::size_t i = 0; i < kSide * kChannels; ++i) table[i] = 0;
  for (std::size_t r = 0; r < un; ++r) {
    // Each entry is the entry above plus this row's running sum up to the column; totals stay
    // below 510 * 1600 in magnitude, which is within int32.
    std::int32_t* row = table + (r + 1) * kSide * kChannels;
    const std::int32_t* above = row - kSide * kChannels;
    for (std::size_t ch = 0; ch < kChannels; ++ch) row[ch] = 0;
#if defined(__SSE2__)
    // Channels 0-3 are (gx, |gx|) kept where gy >= 0 then where gy < 0; channels 4-7 the same
    // for gy by the sign of gx.
    __m128i running_x = _mm_setzero_si128();
    __m128i running_y = _mm_setzero_si128();
    for (std::size_t c = 0; c < un; ++c) {
      const std::int32_t x = gx[r * un + c];
      const std::int32_t y = gy[r * un + c];
      const std::int32_t ax = x < 0 ? -x : x;
      const std::int32_t ay = y < 0 ? -y : y;
      // All ones when negative, else zero, so ANDing keeps a value only in the half that matches
      // the sign: gx = -5 with gy = 3 gives (-5, 5, 0, 0) in channels 0-3 and (0, 0, 3, 3) in
      // channels 4-7.
      const std::int32_t y_negative = -static_cast<std::int32_t>(y < 0);
      const std::int32_t x_negative = -static_cast<std::int32_t>(x < 0);
      const __m128i values_x = _mm_and_si128(_mm_setr_epi32(x, ax, x, ax),
                                             _mm_setr_epi32(~y_negative, ~y_negative, y_negative, y_negative));
      const __m128i values_y = _mm_and_si128(_mm_setr_epi32(y, ay, y, ay),
                                             _mm_setr_epi32(~x_negative, ~x_negative, x_negative, x_negative));
      running_x = _mm_add_epi32(running_x, values_x);
      running_y = _mm_add_epi32(running_y, values_y);
      auto* out = reinterpret_cast<__m128i*>(row + (c + 1) * kChannels);
      const auto* up = reinterpret_cast<const __m128i*>(above + (c + 1) * kChannels);
      // loadu and storeu place no alignment requirement on the table.
      _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(up), running_x));
      _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(up + 1), running_y));
    }
#else
    std::array<std::int32_t, kChannels> running{};
    for (std::size_t c = 0; c < un; ++c) {
      const std::int32_t x = gx[r * un + c];
      const std::int32_t y = gy[r * un + c];
      const std::int32_t y_negative = -static_cast<std::int32_t>(y < 0);  // all ones or zero
      const std::int32_t x_negative = -static_cast<std::int32_t>(x < 0);
      const std::int32_t ax = x < 0 ? -x : x;
      const std::int32_t ay = y < 0 ? -y : y;
      const std::array<std::int32_t, kChannels> values{x & ~y_negative, ax & ~y_negative, x & y_negative,
                                                       ax & y_negative, y & ~x_negative, ay & ~x_negative,
                                                       y & x_negative, ay & x_negative};
      std::int32_t* out = row + (c + 1) * kChannels;
      const std::int32_t* up = above + (c + 1) * kChannels;
      for (std::size_t ch = 0; ch < kChannels; ++ch) {
        running[ch] += values[ch];
        out[ch] = up[ch] + running[ch];
      }
    }
#endif
  }
}

void WindowGradients::feature(int id, std::span<float, kFeatureLength> out) const noexcept {
  // id must be from 1 to kFeaturePoolSize.
  const FeaturePatch& patch = kPool[static_cast<std::size_t>(id - 1)];
  // Pool sides are even, so the four cells tile the patch exactly.
  const int cw = patch.width / 2;
  const int ch_height = patch.height / 2;
  auto at = [this](int r, int c) { return sums_.data() + (static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(c)) * kChannels; };

  std::array<std::int32_t, kFeatureLength> raw{};
  std::size_t k = 0;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const int top = patch.y + i * ch_height;
      const int left = patch.x + j * cw;
      const std::int32_t* a = at(top, left);
      const std::int32_t* b = at(top, left + cw);
      const std::int32_t* c = at(top + ch_height, left);
      const std::int32_t* d = at(top + ch_height, left + cw);
      // Four corner lookups give each cell's channel sums; raw holds cells (0,0), (0,1), (1,0) and
      // (1,1) in that order, eight channels each.
      for (std::size_t ch = 0; ch < kChannels; ++ch) raw[k++] = d[ch] - b[ch] - c[ch] + a[ch];
    }
  }

  // Squares wrap around in 32 bits like the reference; the sum itself is exact in f64.
  double q = 0.0;
  for (std::int32_t v : raw) {
    const auto square = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(v));
    q += static_cast<double>(square);
  }
  // An all-zero vector, such as a flat window gives, is written out as zeros instead of being
  // divided by zero.
  if (q == 0.0) {
    for (float& value : out) value = 0.0F;
    return;
  }
  const auto norm = static_cast<float>(std::sqrt(q));
  for (std::size_t i = 0; i < kFeatureLength; ++i) out[i] = static_cast<float>(raw[i]) / norm;
}

}  // namespace quillmere::face
