// Image bombs: small files whose headers claim huge images. Each must fail from the header,
// and the heap must stay small on the way (counted by the sanitizer's allocation hooks, so
// untouched reservations count too).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/records/watermark_preset.hpp"
#include "fixture_images.hpp"
#include "plain_preset.hpp"
#include "imaging/photo_pipeline.hpp"
#include "imaging/resample.hpp"
#include "support/temp_dir.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (declared here: GCC ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#define QUILLMERE_COUNTS_HEAP 1
#endif

namespace quillmere::imaging {
namespace {

using testing::TempDir;
using testing::plain_preset;

#ifdef QUILLMERE_COUNTS_HEAP
std::atomic<std::int64_t> heap_now{0};
std::atomic<std::int64_t> heap_peak{0};

void on_malloc(const volatile void*, std::size_t size) {
  const std::int64_t now = heap_now.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
  std::int64_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}
void on_free(const volatile void* pointer) {
  heap_now.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
}

// Installs the hooks once: the runtime keeps a list, and hooks installed twice count twice.
bool install_heap_hooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  return installed;
}

// The heap's peak growth while `work` runs, in bytes.
template <typename Work>
std::int64_t peak_growth(Work&& work) {
  EXPECT_TRUE(install_heap_hooks());
  const std::int64_t start = heap_now.load();
  heap_peak = start;
  work();
  return heap_peak.load() - start;
}
#else
template <typename Work>
std::int64_t peak_growth(Work&& work) {
  work();
  return -1;  // not counted in this build
}
#endif

constexpr std::int64_t kMiB = 1024 * 1024;

std::vector<std::uint8_t> be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A lossless WebP whose header claims width x height without alpha, followed by a few bytes.
std::vector<std::uint8_t> webp_claiming(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> chunk = {0x2F};
  const std::uint32_t bits = (width - 1) | ((height - 1) << 14);  // alpha 0, version 0
  put_le32(chunk, bits);
  chunk.insert(chunk.end(), {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  put_le32(file, static_cast<std::uint32_t>(4 + 8 + chunk.size()));
  file.insert(file.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  put_le32(file, static_cast<std::uint32_t>(chunk.size()));
  file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

TEST(ImageBombs, FailFromTheHeaderWithABoundedHeap) {
  struct Bomb {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Bomb> bombs = {
      // 500 MB of pixels would pass a pixels-only ceiling; its row table is 4 GB.
      {"tall.png", testing::png_claiming(1, 500'000'000, 8, 0)},
      // 4 GiB of RGBA16 pixels in one row: libpng's row buffers alone would be that large.
      {"wide.png", testing::png_claiming(536'870'912, 1, 16, 6)},
      // The largest a WebP can claim: 805 MB of RGB output.
      {"square.webp", webp_claiming(16'383, 16'383)},
  };
  TempDir dir;
  for (const Bomb& bomb : bombs) {
    const auto path = (dir.path() / bomb.name).string();
    testing::write_bytes(path, bomb.bytes);
    Result<ProcessedPhoto> result;
    const std::int64_t peak = peak_growth([&] { result = process_photo(path, plain_preset(), nullptr); });
    ASSERT_FALSE(result.has_value()) << bomb.name;
    EXPECT_EQ(result.error().code(), ErrorCode::ImageDecodeFailed) << bomb.name;
    EXPECT_NE(result.error().detail().find("above the limit"), std::string::npos)
        << bomb.name << ": " << result.error().detail();
    EXPECT_LT(peak, 4 * kMiB) << bomb.name;
  }
}

TEST(ImageBombs, APhotoAboveItsMemoryBoundIsRefusedBeforeDecoding) {
  // A 23000 x 23000 grey PNG of 0.5 MB: 529 MB of pixels, within the decoder's ceiling, but
  // kept at its size its RGBA copy alone is 2.1 GB. Fitted, it is an ordinary photo.
  TempDir dir;
  const auto path = (dir.path() / "grey.png").string();
  testing::write_solid_png(path, 23000, 23000, 8, {128});
  WatermarkPreset preset = plain_preset();
  preset.max_dimension = 0;
  Result<ProcessedPhoto> refused;
  const std::int64_t peak = peak_growth([&] { refused = process_photo(path, preset, nullptr); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), ErrorCode::ImageDecodeFailed);
  EXPECT_NE(refused.error().detail().find("processing an image of 23000x23000 would hold about "), std::string::npos)
      << refused.error().detail();
  EXPECT_NE(refused.error().detail().find("bytes one photo may use"), std::string::npos) << refused.error().detail();
  EXPECT_LT(peak, 4 * kMiB);

  preset.max_dimension = 2048;
  const auto fitted = process_photo(path, preset, nullptr);
  ASSERT_TRUE(fitted.has_value()) << fitted.error().detail();
}

TEST(ImageBombs, ChunkLengthsDoNotDriveAllocations) {
  // A real 8 x 8 PNG with one chunk whose length claims 600 MB that the file does not hold.
  // Before the image data it makes the file fail; after it the rows are in and it is ignored.
  TempDir dir;
  const auto source = dir.path() / "real.png";
  testing::write_png(source, Image(testing::solid(8, 8, {10, 20, 30})));
  const std::vector<std::uint8_t> real = testing::read_bytes(source);
  const std::size_t after_header = 8 + 25;
  const std::size_t before_end = real.size() - 12;
  struct Case {
    const char* name;
    const char* type;
    std::size_t at;
    bool fails;
  };
  for (const auto& [name, type, at, fails] : {Case{"exif-first", "eXIf", after_header, true},
                                              Case{"text-last", "tEXt", before_end, false},
                                              Case{"exif-last", "eXIf", before_end, false}}) {
    std::vector<std::uint8_t> bytes(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(at));
    const auto length = be32(600'000'000);
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), {'M', 'M', 0, 42, 0, 0, 0, 8});
    bytes.insert(bytes.end(), real.begin() + static_cast<std::ptrdiff_t>(at), real.end());
    const auto path = (dir.path() / (std::string(name) + ".png")).string();
    testing::write_bytes(path, bytes);
    Result<ProcessedPhoto> result;
    const std::int64_t peak = peak_growth([&] { result = process_photo(path, plain_preset(), nullptr); });
    ASSERT_EQ(result.has_value(), !fails) << name;
    if (fails) {
      EXPECT_EQ(result.error().code(), ErrorCode::ImageDecodeFailed) << name;
    }
    EXPECT_LT(peak, 4 * kMiB) << name;
  }
}

TEST(ImageBombs, ExtremeReductionsResampleInBoundedMemory) {
  // A real 1 x 1,000,000 grey PNG: 1 MB of pixels and 8 MB of row table. Resampling it to
  // 2048 rows must not need weights for every source row (24 MB and more).
  TempDir dir;
  for (const Size size : {Size{1, 1'000'000}, Size{1'000'000, 1}}) {
    Raster8 stripe(size.width, size.height, 1);
    std::uint32_t state = 7;
    for (std::uint8_t& sample : stripe.samples()) sample = static_cast<std::uint8_t>((state = state * 1103515245U + 12345U) >> 24U);
    const auto path = (dir.path() / "stripe.png").string();
    testing::write_png(path, Image(std::move(stripe)));
    Result<ProcessedPhoto> result;
    const std::int64_t peak = peak_growth([&] { result = process_photo(path, plain_preset(), nullptr); });
    ASSERT_TRUE(result.has_value()) << result.error().detail();
    EXPECT_LT(peak, 20 * kMiB) << size.width << "x" << size.height;
  }
}

}  // namespace
}  // namespace quillmere::imaging
