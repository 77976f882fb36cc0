/*
 * Tests fit_size, needs_fit, fit_within and the Lanczos3 resizers. Each test builds rasters in
 * memory: flat fills, a ramp, or noise from a fixed seed. It then checks exact sizes, exact or
 * near sample values, or bit-for-bit agreement between runs that differ only in thread count,
 * vector path or input format. One test also measures heap growth against the resizer's own row
 * budget.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <random>

#include "heap_growth.hpp"
#include "imaging/resample.hpp"

namespace quillmere::imaging {
namespace {

// Worked rows: 6000x4000 in 2048 keeps the long side at 2048 and scales the short one to 4000 x
// 2048 / 6000 = 1365.3, giving 1365. For 1000x997 in 500 the short side becomes 498.5, which must
// come out as 499.
TEST(FitSize, FollowsTheRule) {
  struct Case {
    Size in;
    std::uint32_t limit;
    Size out;
  };
  const Case cases[] = {
      {{6000, 4000}, 2048, {2048, 1365}},
      {{4000, 6000}, 2048, {1365, 2048}},
      {{2048, 1365}, 480, {480, 320}},
      {{3000, 2}, 480, {480, 1}},    // a side never drops to 0
      {{2, 3000}, 480, {1, 480}},
      {{1000, 997}, 500, {500, 499}},  // 498.5 rounds away from zero
      {{2048, 1000}, 2048, {2048, 1000}},  // longer side equal to the limit: unchanged
      {{400, 300}, 480, {400, 300}},   // never enlarged
      {{70000, 5}, 0, {70000, 5}},     // 0: no fitting
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_size(c.in, c.limit), c.out) << c.in.width << "x" << c.in.height << " in " << c.limit;
    // needs_fit must agree with fit_size exactly: true only when the fitted size differs from the
    // input.
    EXPECT_EQ(needs_fit(c.in, c.limit), !(c.out == c.in));
  }
}

template <typename T>
Raster<T> flat(std::uint32_t width, std::uint32_t height, std::uint8_t channels, T value) {
  // Sets every sample of every channel to the same value, so any output sample that differs shows
  // a weighting error.
  Raster<T> raster(width, height, channels);
  for (T& sample : raster.samples()) sample = value;
  return raster;
}

// A constant input must come out unchanged, in both 8 and 16 bits, at the range ends (0, 255,
// 65535) and at a mid value. The cases go down to a single pixel, up from one, and very unequal
// along the two axes.
TEST(Lanczos3, FlatImagesStayExactlyFlatAtAnyRatio) {
  const std::pair<Size, Size> resizes[] = {
      {{3000, 2}, {480, 1}}, {{2, 3000}, {1, 480}},  {{1000, 997}, {500, 499}}, {{1, 1}, {9, 5}},
      {{7, 7}, {1000, 3}},   {{640, 480}, {1, 1}},   {{5, 4000}, {5, 7}},
  };
  for (const auto& [from, to] : resizes) {
    for (std::uint8_t channels = 1; channels <= 4; ++channels) {
      for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{37}, std::uint8_t{255}}) {
        const Raster8 out = resize_lanczos3(flat<std::uint8_t>(from.width, from.height, channels, value), to);
        ASSERT_EQ(out.width(), to.width);
        ASSERT_EQ(out.height(), to.height);
        ASSERT_EQ(out.channels(), channels);
        for (const std::uint8_t sample : out.samples()) ASSERT_EQ(sample, value);
      }
      const Raster16 out16 = resize_lanczos3(flat<std::uint16_t>(from.width, from.height, channels, 65535), to);
      for (const std::uint16_t sample : out16.samples()) ASSERT_EQ(sample, 65535);
      const Raster16 mid16 = resize_lanczos3(flat<std::uint16_t>(from.width, from.height, channels, 40001), to);
      for (const std::uint16_t sample : mid16.samples()) ASSERT_EQ(sample, 40001);
    }
  }
}

// Source pixel x holds 60x, so one source step is 60 and the tolerance of 20 is a third of it.
TEST(Lanczos3, KeepsARampInPlace) {
  // A linear ramp stays where it was: catches half-pixel offsets (one source pixel is 60).
  Raster16 ramp(1000, 3, 1);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 1000; ++x) ramp.row(y)[x] = static_cast<std::uint16_t>(x * 60);
  }
  // At a ratio of 10, output pixel x samples source position (x + 0.5) x 10 - 0.5. For x = 5 that
  // is 54.5, so the expected value is 3270. Five pixels at each end are skipped, where the kernel
  // reaches past the border.
  const Raster16 down = resize_lanczos3(ramp, {100, 3});
  for (std::uint32_t x = 5; x < 95; ++x) {
    EXPECT_NEAR(down.row(1)[x], ((x + 0.5) * 10.0 - 0.5) * 60.0, 20.0) << x;
  }
  // Enlarging by 4: x = 40 maps to 9.625, so the expected value is 577.5; every 97th pixel is
  // checked.
  const Raster16 up = resize_lanczos3(ramp, {4000, 1});
  for (std::uint32_t x = 40; x < 3960; x += 97) {
    EXPECT_NEAR(up.row(0)[x], ((x + 0.5) / 4.0 - 0.5) * 60.0, 20.0) << x;
  }
}

TEST(Lanczos3, ResultDoesNotDependOnThreadCount) {
  // Noise from a fixed seed, resized both down (200x97) and up (900x700), must match the
  // single-thread result sample for sample.
  Raster8 noise(523, 311, 3);
  std::mt19937 random(7);
  for (std::uint8_t& sample : noise.samples()) sample = static_cast<std::uint8_t>(random());
  for (const Size size : {Size{200, 97}, Size{900, 700}, Size{523, 40}}) {
    const Raster8 one = resize_lanczos3(noise, size, Threads{1});
    for (const unsigned threads : {2U, 3U, 8U}) {
      const Raster8 many = resize_lanczos3(noise, size, Threads{threads});
      ASSERT_TRUE(std::ranges::equal(one.samples(), many.samples())) << threads << " threads";
    }
  }
}

// Given 64 threads, a resize runs on no more than its row budget has room for: what it holds
// beside the two images stays within resize_working_bytes of that budget, and the samples are
// those of one thread.
TEST(Lanczos3, CodesOnNoMoreThreadsThanItsRowBudgetHolds) {
  Raster8 noise(1500, 400, 4);
  std::mt19937 random(11);
  for (std::uint8_t& sample : noise.samples()) sample = static_cast<std::uint8_t>(random());
  const Size from{noise.width(), noise.height()};
  const Size to{1000, 300};
  // A budget of three rows' worth of working memory, so far fewer than the 64 requested threads
  // can have room.
  const std::uint64_t budget = 3 * resize_row_bytes(from, to, 4);
  const Raster8 one = resize_lanczos3(noise, to, Threads{1});
  Raster8 many;
  // The assignment happens inside the measured lambda, so the output raster is part of the peak;
  // the bound below adds it back.
  const std::int64_t peak =
      testing::peak_growth([&] { many = resize_lanczos3(noise, to, Threads{64}, {}, VectorPath::Widest, budget); });
  EXPECT_TRUE(std::ranges::equal(one.samples(), many.samples()));
  const std::uint64_t output = std::uint64_t{to.width} * to.height * 4;
  constexpr std::uint64_t kThreadsOwnBytes = 64 * 1024;  // the started threads' states and the loop's tables
  EXPECT_LE(peak, static_cast<std::int64_t>(output + resize_working_bytes(from, to, 4, budget) + kThreadsOwnBytes));
}

template <typename T>
Raster<T> random_raster(Size size, std::uint8_t channels, unsigned seed) {
  // The 32-bit draws are truncated to the sample type; the seed makes each channel count's noise
  // repeatable.
  Raster<T> raster(size.width, size.height, channels);
  std::mt19937 random(seed);
  for (T& sample : raster.samples()) sample = static_cast<T>(random());
  return raster;
}

TEST(Lanczos3, SsePassesGiveTheSameSamplesAsTheWidest) {
  // Odd output widths leave vector tails of every length in the row passes (16 samples a
  // step with SSE, 32 with AVX); noise drives sums past both ends of the sample range.
  const std::pair<Size, Size> resizes[] = {
      {{1001, 67}, {333, 23}},  // down
      {{37, 9}, {101, 31}},     // up
      {{640, 5}, {77, 19}},     // down across, up along
      {{45, 30}, {45, 17}},     // rows only: no horizontal pass
      {{45, 30}, {13, 30}},     // columns only: one tap of weight 1
      {{2003, 41}, {59, 2}},    // boxed first
      {{1, 1}, {9, 5}},
  };
  // The seed equals the channel count, so the Widest and Sse runs in each case resize identical
  // noise with the same two threads.
  for (const auto& [from, to] : resizes) {
    for (std::uint8_t channels = 1; channels <= 4; ++channels) {
      const auto where = ::testing::Message() << from.width << "x" << from.height << " to " << to.width << "x"
                                              << to.height << ", " << int{channels} << " channels";
      const Raster8 source8 = random_raster<std::uint8_t>(from, channels, channels);
      const Raster8 widest8 = resize_lanczos3(source8, to, Threads{2}, {}, VectorPath::Widest);
      const Raster8 sse8 = resize_lanczos3(source8, to, Threads{2}, {}, VectorPath::Sse);
      EXPECT_TRUE(std::ranges::equal(widest8.samples(), sse8.samples())) << where << ", 8-bit";
      const Raster16 source16 = random_raster<std::uint16_t>(from, channels, channels);
      const Raster16 widest16 = resize_lanczos3(source16, to, Threads{2}, {}, VectorPath::Widest);
      const Raster16 sse16 = resize_lanczos3(source16, to, Threads{2}, {}, VectorPath::Sse);
      EXPECT_TRUE(std::ranges::equal(widest16.samples(), sse16.samples())) << where << ", 16-bit";
    }
  }
}

TEST(Lanczos3, RgbaResizeOfAnyFormatMatchesResizingItsRgbaCopy) {
  const std::pair<Size, Size> resizes[] = {
      {{37, 9}, {101, 31}},    // up
      {{1001, 67}, {333, 23}},  // down
      {{2003, 41}, {59, 2}},   // boxed first
      {{45, 30}, {45, 30}},    // kept: no pass filters
  };
  // resize_lanczos3_rgba8 on an image of any channel count or depth must equal converting to RGBA8
  // first and then resizing. This includes the same-size case, where no filter pass runs.
  for (const auto& [from, to] : resizes) {
    for (std::uint8_t channels = 1; channels <= 4; ++channels) {
      for (const bool sixteen : {false, true}) {
        const auto where = ::testing::Message() << from.width << "x" << from.height << " to " << to.width << "x"
                                                << to.height << ", " << int{channels} << " channels"
                                                << (sixteen ? ", 16-bit" : ", 8-bit");
        const Image source = sixteen ? Image(random_raster<std::uint16_t>(from, channels, channels))
                                     : Image(random_raster<std::uint8_t>(from, channels, channels));
        const Raster8 expected = resize_lanczos3(to_rgba8(source), to, Threads{2});
        const Raster8 direct = resize_lanczos3_rgba8(source, to, Threads{2});
        ASSERT_EQ(direct.channels(), 4) << where;
        EXPECT_TRUE(std::ranges::equal(direct.samples(), expected.samples())) << where;
      }
    }
  }
}

TEST(FitWithin, CopiesWhatNeedsNoFit) {
  Raster8 small(300, 200, 3);
  std::mt19937 random(3);
  for (std::uint8_t& sample : small.samples()) sample = static_cast<std::uint8_t>(random());
  const Image original(small.clone());
  // Limit 0 means no fitting, 300 equals the long side, and 480 is larger than the image: each
  // must give back the same pixels.
  for (const std::uint32_t limit : {0U, 300U, 480U}) {
    const Image copy = fit_within(original, limit);
    ASSERT_EQ(copy.width(), 300U);
    copy.visit([&](const auto& raster) {
      // Samples are compared only when the copy holds an 8-bit raster, which is the type the
      // original was built from.
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(raster)>, Raster8>) {
        EXPECT_TRUE(std::ranges::equal(raster.samples(), small.samples()));
      }
    });
  }
  // 300x200 fitted into 150 halves both sides: 150x100.
  EXPECT_EQ(fit_within(original, 150).height(), 100U);
}

}  // namespace
}  // namespace quillmere::imaging
