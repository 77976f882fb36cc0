#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillmere::face {

inline constexpr int kWindowSize = 40;
inline constexpr std::size_t kWindowPixels = static_cast<std::size_t>(kWindowSize) * kWindowSize;
inline constexpr std::size_t kFeaturePoolSize = 56;
inline constexpr std::size_t kChannels = 8;
inline constexpr std::size_t kFeatureLength = 4 * kChannels;  // 2x2 cells, 8 channels each

// A patch of the 40x40 window, split into 2x2 equal cells.
struct FeaturePatch {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The feature pool indexed by id - 1.
const std::array<FeaturePatch, kFeaturePoolSize>& feature_pool() noexcept;

// Gradient channels of one 40x40 window as summed-area tables, ready for feature lookups.
class WindowGradients {
 public:
  // `window` holds 40x40 pixels, row-major.
  void compute(std::span<const std::uint8_t, kWindowPixels> window) noexcept;

  // Writes the L2-normalised 32-value vector of pool entry `id` (1-based) to `out`.
  void feature(int id, std::span<float, kFeatureLength> out) const noexcept;

 private:
  static constexpr int kSide = kWindowSize + 1;
  // Summed-area table per channel, (kSide x kSide) entries with a zero first row and column;
  // channels interleaved per entry.
  std::array<std::int32_t, static_cast<std::size_t>(kSide) * kSide * kChannels> sums_{};
};

}  // namespace quillmere::face
