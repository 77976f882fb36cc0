// Writes a synthetic photo-like JPEG (smooth light, texture and grain) for the benchmark:
// make_photo OUT.jpg WIDTH HEIGHT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_photo OUT.jpg WIDTH HEIGHT\n");
    return 2;
  }
  const auto width = static_cast<JDIMENSION>(std::strtoul(argv[2], nullptr, 10));
  const auto height = static_cast<JDIMENSION>(std::strtoul(argv[3], nullptr, 10));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "wb"), std::fclose);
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
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);

  std::vector<std::uint8_t> row(std::size_t{width} * 3);
  std::uint32_t grain = 12345;
  for (JDIMENSION y = 0; y < height; ++y) {
    const double v = static_cast<double>(y) / height;
    for (JDIMENSION x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      // Soft light, a few large shapes and fine texture, plus sensor-like grain.
      const double light = 0.55 + 0.35 * std::sin(3.1 * u + 1.3) * std::cos(2.3 * v - 0.4);
      const double texture = 0.08 * std::sin(u * 900.0 + std::sin(v * 40.0) * 6.0) * std::sin(v * 700.0);
      const double shape = std::hypot(u - 0.4, v - 0.55) < 0.18 ? 0.25 : 0.0;
      for (int c = 0; c < 3; ++c) {
        grain = grain * 1664525U + 1013904223U;
        const double noise = (static_cast<double>(grain >> 24U) - 128.0) / 128.0 * 0.035;
        const double tint = c == 0 ? 1.0 : c == 1 ? 0.85 - shape : 0.7 + shape;
        const double value = 255.0 * (light * tint + texture + noise);
        row[std::size_t{x} * 3 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::fmin(255.0, std::fmax(0.0, value)));
      }
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 0;
}
