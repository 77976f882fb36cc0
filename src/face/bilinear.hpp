#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere::face {

// An 8-bit grey image region, rows `stride` bytes apart.
struct GreyView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;

  [[nodiscard]] std::uint8_t at(int x, int y) const noexcept {
    return pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
  }
};

// Sample positions along one axis of the detector's bilinear resampler: source index and the
// weights of the two neighbours. Near the far edge the fraction can exceed 1 when enlarging,
// which extrapolates; that is part of the detector's arithmetic.
struct BilinearAxis {
  std::vector<int> index;
  std::vector<double> frac;
  std::vector<double> rest;  // 1 - frac

  BilinearAxis(int source_size, int target_size);
};

// One target pixel from its four neighbours, all in separately rounded f64 operations; the
// result is truncated to 32 bits and keeps its low 8 bits (so extrapolated values wrap).
inline std::uint8_t bilinear_pixel(double p00, double p10, double p01, double p11, double ax, double rx,
                                   double ay, double ry) noexcept {
  const double top = rx * p00 + ax * p10;
  const double bottom = rx * p01 + ax * p11;
  const double v = ry * top + ay * bottom;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

// Rows [row_begin, row_end) of `source` resampled to target_width x target_height into `target`,
// which holds row `row_begin` first (rows target_width bytes apart). Source sides must be at least 2.
void resample_rows(GreyView source, const BilinearAxis& x_axis, const BilinearAxis& y_axis, std::uint8_t* target,
                   int target_width, int row_begin, int row_end) noexcept;

}  // namespace quillmere::face
