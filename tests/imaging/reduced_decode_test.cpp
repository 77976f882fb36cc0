// A JPEG decoded at 1/2 or 1/4 and then fitted must land where a full decode fitted would:
// the reduced image stands for full / reduction pixels, not its rounded size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_images.hpp"
#include "imaging/decode.hpp"
#include "imaging/decode_reduction.hpp"
#include "imaging/photo_pipeline.hpp"
#include "imaging/resample.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::imaging {
namespace {

using testing::TempDir;

// Smooth content with detail at every place: waves a few output pixels long.
Raster8 waves(std::uint32_t width, std::uint32_t height, double period) {
  Raster8 out(width, height, 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = out.row(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      const double u = 2.0 * M_PI * x / period;
      const double v = 2.0 * M_PI * y / period;
      row[x * 3 + 0] = static_cast<std::uint8_t>(128 + 100 * std::sin(u));
      row[x * 3 + 1] = static_cast<std::uint8_t>(128 + 100 * std::sin(v));
      row[x * 3 + 2] = static_cast<std::uint8_t>(128 + 100 * std::sin(0.7 * u + 0.6 * v));
    }
  }
  return out;
}

// PSNR of one quadrant (qx, qy in 0..1) of two same-sized images, in dB.
double quadrant_psnr(const Raster8& a, const Raster8& b, std::uint32_t qx, std::uint32_t qy) {
  const std::uint32_t w = a.width() / 2;
  const std::uint32_t h = a.height() / 2;
  double sum = 0.0;
  std::size_t count = 0;
  for (std::uint32_t y = qy * h; y < (qy + 1) * h; ++y) {
    for (std::size_t x = std::size_t{qx} * w * a.channels(); x < std::size_t{qx + 1} * w * a.channels(); ++x) {
      const double d = static_cast<double>(a.row(y)[x]) - static_cast<double>(b.row(y)[x]);
      sum += d * d;
      ++count;
    }
  }
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(count) + 1e-9));
}

TEST(ReducedDecode, LeavesTheLastHalvingToTheResampler) {
  struct Case {
    Size stored;
    std::uint32_t limit;
    std::uint32_t reduction;
  };
  const Case cases[] = {
      {{4243, 2829}, 2048, 1},      // 1/2 would leave 2122 for 2048
      {{6000, 4000}, 2048, 1},
      {{8490, 5660}, 2048, 2},      // 4245 >= 2 x 2048
      {{8190, 5460}, 2048, 1},      // 4095: one short
      {{16384, 10923}, 2048, 4},    // exactly twice at 1/4
      {{40000, 30000}, 2048, 8},    // never beyond 1/8
      {{100000, 8}, 1000, 4},       // the short side (1 pixel fitted) limits it
      {{2048, 1000}, 2048, 1},      // no fit
      {{9000, 6000}, 0, 1},         // no fitting
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_reduction(c.stored, c.limit), c.reduction) << c.stored.width << "x" << c.stored.height;
  }
}

TEST(ReducedDecode, FitsAsCloseToAFullDecodeAtTheFarEdgeAsAtTheNear) {
  struct Case {
    Size size;
    std::uint32_t reduction;
  };
  constexpr std::uint32_t kLimit = 1024;
  for (const Case c : {Case{{4243, 2829}, 2}, Case{{8485, 5657}, 4}}) {
    TempDir dir;
    const auto path = (dir.path() / "odd.jpg").string();
    // About 24 output pixels per wave.
    testing::write_jpeg(path, waves(c.size.width, c.size.height, 24.0 * c.size.width / kLimit));
    const Size target = fit_size(c.size, kLimit);

    auto full = decode_image_file(path);
    ASSERT_TRUE(full.has_value()) << full.error();
    const auto reference = to_rgba8(resize_lanczos3(full->image, target));
    full = DecodedImage{};

    auto reduced = decode_image_file(path, {.fit_limit = kLimit});
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    ASSERT_EQ(reduced->reduction, c.reduction);
    const double r = reduced->reduction;
    const auto fitted =
        to_rgba8(resize_lanczos3(reduced->image, target, {}, {c.size.width / r, c.size.height / r}));

    const double near = quadrant_psnr(reference, fitted, 0, 0);
    const double far = quadrant_psnr(reference, fitted, 1, 1);
    EXPECT_GT(near, 30.0) << c.size.width;
    EXPECT_GT(far, near - 1.0) << c.size.width << ": near " << near << " dB, far " << far << " dB";
    EXPECT_GT(quadrant_psnr(reference, fitted, 1, 0), near - 1.0) << c.size.width;
    EXPECT_GT(quadrant_psnr(reference, fitted, 0, 1), near - 1.0) << c.size.width;

    // Fitted while decoding, its passed rows given back as it goes: the same pixels.
    const auto streamed = upright_fitted_photo(path, kLimit, {Threads{4}});
    ASSERT_TRUE(streamed.has_value());
    const Raster8 streamed_rgba = to_rgba8(*streamed);
    EXPECT_TRUE(std::ranges::equal(streamed_rgba.samples(), fitted.samples())) << c.size.width;
  }
}

// The same 8 x 8 JPEG with a frame header that claims width x height.
std::vector<std::uint8_t> jpeg_claiming(const std::filesystem::path& small, std::uint16_t width, std::uint16_t height) {
  std::vector<std::uint8_t> bytes = testing::read_bytes(small);
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] != 0xFF || (bytes[i + 1] != 0xC0 && bytes[i + 1] != 0xC2)) continue;
    bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
    bytes[i + 6] = static_cast<std::uint8_t>(height);
    bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
    bytes[i + 8] = static_cast<std::uint8_t>(width);
    break;
  }
  return bytes;
}

TEST(ReducedDecode, AdmittedByTheStoredSizeAloneAtEveryFit) {
  // 2400 x 1600 4:4:4 progressive: 11,520,000 bytes of RGB and 23 MB of coefficient arrays
  // that are not held against the ceiling. The answer and the size a refusal names are those
  // of the file, whether it is decoded whole or reduced for a fit. Reduced to 1/8, its
  // coefficient arrays, kept whole, are more than the reduced pixels' working memory would be.
  TempDir dir;
  const auto path = (dir.path() / "progressive.jpg").string();
  testing::write_progressive_jpeg(path, waves(2400, 1600, 40.0));
  testing::write_jpeg(dir.path() / "small.jpg", waves(8, 8, 4.0));
  const auto claiming = (dir.path() / "claiming.jpg").string();
  testing::write_bytes(claiming, jpeg_claiming(dir.path() / "small.jpg", 30000, 30000));
  for (const std::uint32_t fit : {0U, 600U, 150U, 2048U}) {
    MemoryBudget exact(11'520'000);
    const auto decoded = decode_image_file(path, {.fit_limit = fit}, exact);
    ASSERT_TRUE(decoded.has_value()) << fit << ": " << decoded.error();
    EXPECT_EQ(decoded->reduction, fit == 600 ? 2U : (fit == 150 ? 8U : 1U)) << fit;

    MemoryBudget short_by_one(11'519'999);
    const auto refused = decode_image_file(path, {.fit_limit = fit}, short_by_one);
    ASSERT_FALSE(refused.has_value()) << fit;
    EXPECT_NE(refused.error().find("image of 2400x1600 needs 11520000 bytes for its pixels, above the limit of "
                                   "11519999 bytes"),
              std::string::npos)
        << fit << ": " << refused.error();

    const auto huge = decode_image_file(claiming, {.fit_limit = fit});
    ASSERT_FALSE(huge.has_value()) << fit;
    EXPECT_NE(huge.error().find("image of 30000x30000 needs 2700000000 bytes"), std::string::npos)
        << fit << ": " << huge.error();
  }
}

}  // namespace
}  // namespace quillmere::imaging
