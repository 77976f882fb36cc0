/*
 * Bilinear resampling of a grey region. A BilinearAxis holds, for each target index, the source
 * neighbour and its two weights, computed once per axis. resample_rows walks a range of target
 * rows, first interpolating the two source rows across, then blending them down.
 */
#include "face/bilinear.hpp"

namespace quillmere::face {

BilinearAxis::BilinearAxis(int source_size, int target_size) {
  const auto n = static_cast<std::size_t>(target_size);
  index.resize(n);
  frac.resize(n);
  rest.resize(n);
  // For example, enlarging 10 to 20 gives ratio 0.5; at i = 19, f = 9.5, `at` is clamped to 8, and
  // the fraction becomes 1.5.
  const double ratio = static_cast<double>(source_size) / target_size;
  for (int i = 0; i < target_size; ++i) {
    const double f = ratio * i;
    int at = static_cast<int>(f);
    // Keeps index + 1 inside the source, which needs a source side of at least 2.
    if (at > source_size - 2) at = source_size - 2;
    const double a = f - at;
    const auto k = static_cast<std::size_t>(i);
    index[k] = at;
    frac[k] = a;
    rest[k] = 1.0 - a;
  }
}

void resample_rows(GreyView source, const BilinearAxis& x_axis, const BilinearAxis& y_axis, std::uint8_t* target,
                   int target_width, int row_begin, int row_end) noexcept {
  const auto width = static_cast<std::size_t>(target_width);
  std::vector<double> top(width);
  std::vector<double> bottom(width);
  int interpolated_row = -1;  // source row whose horizontal interpolation `top` and `bottom` hold
  for (int y = row_begin; y < row_end; ++y) {
    const auto yk = static_cast<std::size_t>(y);
    const std::uint8_t* row0 = source.pixels + static_cast<std::size_t>(y_axis.index[yk]) * source.stride;
    const std::uint8_t* row1 = row0 + source.stride;
    // When enlarging, consecutive target rows often read the same two source rows.
    for (std::size_t x = 0; interpolated_row != y_axis.index[yk] && x < width; ++x) {
      const auto ix = static_cast<std::size_t>(x_axis.index[x]);
      const double ax = x_axis.frac[x];
      const double rx = x_axis.rest[x];
      top[x] = rx * row0[ix] + ax * row0[ix + 1];
      bottom[x] = rx * row1[ix] + ax * row1[ix + 1];
    }
    interpolated_row = y_axis.index[yk];
    const double ay = y_axis.frac[yk];
    const double ry = y_axis.rest[yk];
    std::uint8_t* out = target + static_cast<std::size_t>(y - row_begin) * width;
    for (std::size_t x = 0; x < width; ++x) {
      const double v = ry * top[x] + ay * bottom[x];
      // Going through int32 to uint8 keeps the low 8 bits, so extrapolated values wrap.
      out[x] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    }
  }
}

}  // namespace quillmere::face
