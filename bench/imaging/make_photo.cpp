// Writes a procedurally composed, photo-like JPEG for the benchmarks: a sky gradient over a
// horizon, hills of fractal foliage texture, hard-edged buildings with lit windows, a few soft
// round shapes, and per-pixel sensor grain (luma and chroma), at quality 92, 4:2:0.
// make_photo OUT.jpg WIDTH HEIGHT [SEED]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// Unsigned arithmetic wraps modulo 2^32, so the same x, y and seed always give the same value,
// which makes each seed's image reproducible. The xor-shifts fold high bits into low ones, which
// value_noise and the grain use.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393U + y * 668265263U + seed * 2246822519U;
  h = (h ^ (h >> 13U)) * 1274126177U;
  return h ^ (h >> 16U);
}

// Smooth value noise in [0, 1] on a lattice of `cell` pixels.
double value_noise(double x, double y, double cell, std::uint32_t seed) {
  const double gx = x / cell;
  const double gy = y / cell;
  const auto ix = static_cast<std::uint32_t>(gx);
  const auto iy = static_cast<std::uint32_t>(gy);
  const double fx = gx - ix;
  const double fy = gy - iy;
  // Smoothstep 3f²-2f³ has zero slope at cell edges, so neighbouring cells join without visible
  // creases.
  const double sx = fx * fx * (3 - 2 * fx);
  const double sy = fy * fy * (3 - 2 * fy);
  // Each lattice corner takes the low 16 bits of its hash scaled to [0, 1]. The corners are
  // blended first along x, then along y. Example: x = 350 with cell 100 gives ix 3, fx 0.5 and sx
  // 0.5, the midpoint of corners 3 and 4.
  const auto at = [&](std::uint32_t dx, std::uint32_t dy) { return (hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0; };
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

double fractal(double x, double y, double cell, std::uint32_t seed) {
  double sum = 0.0;
  double amplitude = 0.5;
  // Each octave halves both cell and amplitude and uses the next seed; cells below 1.5 px are
  // skipped. Cell 160 runs 160, 80, 40, 20, 10, and the amplitudes sum to at most 0.96875.
  for (int octave = 0; octave < 5 && cell >= 1.5; ++octave, cell /= 2.0, amplitude /= 2.0) {
    sum += amplitude * value_noise(x, y, cell, seed + static_cast<std::uint32_t>(octave));
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: make_photo OUT.jpg WIDTH HEIGHT [SEED]\n");
    return 2;
  }
  const auto width = static_cast<JDIMENSION>(std::strtoul(argv[2], nullptr, 10));
  const auto height = static_cast<JDIMENSION>(std::strtoul(argv[3], nullptr, 10));
  const auto seed = static_cast<std::uint32_t>(argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "wb"), std::fclose);
  // A non-numeric or zero size parses to 0 and is refused here, as is a file that could not be
  // opened.
  if (!file || width == 0 || height == 0) return 2;

  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file.get());
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Defaults are derived from in_color_space, so it is set first; for RGB input they give YCbCr
  // with 4:2:0 chroma sampling.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);

  // fx = x / scale places every pixel on a 6000-wide frame, so the noise cells stay in proportion.
  // Example: at width 3000, scale is 0.5 and x = 100 gives fx = 200.
  const double scale = width / 6000.0;  // features keep their size relative to the frame
  std::vector<std::uint8_t> row(std::size_t{width} * 3);
  for (JDIMENSION y = 0; y < height; ++y) {
    const double v = static_cast<double>(y) / height;
    for (JDIMENSION x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const double fx = x / scale;
      const double fy = y / scale;
      const double horizon = 0.45 + 0.06 * std::sin(u * 7.0 + seed) + 0.04 * fractal(fx, 0, 900, seed + 9);
      double r;
      double g;
      double b;
      if (v < horizon) {  // sky: gradient with soft clouds
        const double cloud = std::fmax(0.0, fractal(fx, fy * 2.5, 700, seed + 3) - 0.45) * 1.6;
        r = 0.45 + 0.35 * v + cloud;
        g = 0.6 + 0.25 * v + cloud;
        b = 0.9 - 0.1 * v + cloud * 0.8;
      } else {  // hills of foliage
        const double leaf = fractal(fx, fy, 160, seed + 5);
        const double shade = 0.55 + 0.45 * (v - horizon);
        r = (0.18 + 0.25 * leaf) * shade;
        g = (0.32 + 0.4 * leaf) * shade;
        b = (0.12 + 0.15 * leaf) * shade;
      }
      // Buildings: hard edges and a grid of windows.
      for (int k = 0; k < 4; ++k) {
        const double left = 0.08 + 0.22 * k;
        // (7k + seed) % 3 raises each building's top by 0, 0.05 or 0.10 above the base 0.12 over
        // the horizon.
        const double top = horizon - 0.12 - 0.05 * ((k * 7 + static_cast<int>(seed)) % 3);
        if (u >= left && u < left + 0.12 && v >= top && v < 0.8) {
          // fx equals u * 6000, so fx - left * 6000 is never negative inside a building. Windows
          // then fill 28 of every 60 units across and 45 of every 90 down from the building's left
          // edge.
          const bool window = std::fmod(fx - left * 6000, 60.0) < 28.0 && std::fmod(fy, 90.0) < 45.0;
          const double tone = 0.35 + 0.1 * k;
          r = window ? 0.95 : tone;
          g = window ? 0.85 : tone * 0.95;
          b = window ? 0.55 : tone * 0.9;
        }
      }
      // Soft round shapes (faces, balls) with shading.
      const double d = std::hypot(u - 0.7, (v - 0.62) * height / width) / 0.05;
      if (d < 1.0) {
        const double light = 0.75 + 0.25 * std::sqrt(1.0 - d * d);
        r = 0.86 * light;
        g = 0.66 * light;
        b = 0.55 * light;
      }
      const std::uint32_t n = hash(x, y, seed);
      const double luma_grain = ((n & 0xFF) / 255.0 - 0.5) * 0.06;
      // Hash bits 0-7 give luma grain of ±0.03; bits 8-15 give chroma of ±0.015, added to red and
      // subtracted from blue.
      const double chroma = (((n >> 8U) & 0xFF) / 255.0 - 0.5) * 0.03;
      const double out[3] = {r + luma_grain + chroma, g + luma_grain, b + luma_grain - chroma};
      for (int c = 0; c < 3; ++c) {
        // Clamping before rounding saturates values past 1.0, such as bright clouds, at 255.
        row[std::size_t{x} * 3 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, out[c] * 255.0))));
      }
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  // This flushes the remaining data to the stdio destination; the unique_ptr closes the file only
  // when main returns, after this.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 0;
}
