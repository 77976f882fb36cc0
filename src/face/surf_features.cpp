#include "face/surf_features.hpp"

#include <cmath>
#include <cstdlib>

namespace quillmere::face {
namespace {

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
  if (next != kFeaturePoolSize) throw "feature pool size mismatch";  // compile-time check
  return pool;
}

constexpr std::array<FeaturePatch, kFeaturePoolSize> kPool = build_pool();

}  // namespace

const std::array<FeaturePatch, kFeaturePoolSize>& feature_pool() noexcept { return kPool; }

void WindowGradients::compute(std::span<const std::uint8_t, kWindowPixels> window) noexcept {
  constexpr int n = kWindowSize;
  auto pixel = [&](int r, int c) { return static_cast<int>(window[static_cast<std::size_t>(r * n + c)]); };
  auto at = [this](int r, int c) { return sums_.data() + (static_cast<std::size_t>(r) * kSide + static_cast<std::size_t>(c)) * kChannels; };

  for (std::size_t i = 0; i < kSide * kChannels; ++i) sums_[i] = 0;
  for (int r = 0; r < n; ++r) {
    std::int32_t* row = at(r + 1, 0);
    for (std::size_t ch = 0; ch < kChannels; ++ch) row[ch] = 0;
    std::array<std::int32_t, kChannels> running{};
    const std::int32_t* above = at(r, 1);
    std::int32_t* out = at(r + 1, 1);
    for (int c = 0; c < n; ++c) {
      const int gx = c == 0       ? 2 * (pixel(r, 1) - pixel(r, 0))
                     : c == n - 1 ? 2 * (pixel(r, n - 1) - pixel(r, n - 2))
                                  : pixel(r, c + 1) - pixel(r, c - 1);
      const int gy = r == 0       ? 2 * (pixel(1, c) - pixel(0, c))
                     : r == n - 1 ? 2 * (pixel(n - 1, c) - pixel(n - 2, c))
                                  : pixel(r + 1, c) - pixel(r - 1, c);
      const int ax = std::abs(gx);
      const int ay = std::abs(gy);
      const bool gy_neg = gy < 0;
      const bool gx_neg = gx < 0;
      running[0] += gy_neg ? 0 : gx;
      running[1] += gy_neg ? 0 : ax;
      running[2] += gy_neg ? gx : 0;
      running[3] += gy_neg ? ax : 0;
      running[4] += gx_neg ? 0 : gy;
      running[5] += gx_neg ? 0 : ay;
      running[6] += gx_neg ? gy : 0;
      running[7] += gx_neg ? ay : 0;
      const std::size_t base = static_cast<std::size_t>(c) * kChannels;
      for (std::size_t ch = 0; ch < kChannels; ++ch) out[base + ch] = above[base + ch] + running[ch];
    }
  }
}

void WindowGradients::feature(int id, std::span<float, kFeatureLength> out) const noexcept {
  const FeaturePatch& patch = kPool[static_cast<std::size_t>(id - 1)];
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
      for (std::size_t ch = 0; ch < kChannels; ++ch) raw[k++] = d[ch] - b[ch] - c[ch] + a[ch];
    }
  }

  // Squares wrap around in 32 bits like the reference; the sum itself is exact in f64.
  double q = 0.0;
  for (std::int32_t v : raw) {
    const auto square = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(v));
    q += static_cast<double>(square);
  }
  if (q == 0.0) {
    for (float& value : out) value = 0.0F;
    return;
  }
  const auto norm = static_cast<float>(std::sqrt(q));
  for (std::size_t i = 0; i < kFeatureLength; ++i) out[i] = static_cast<float>(raw[i]) / norm;
}

}  // namespace quillmere::face
