// The face search's share of one photo's memory, stated by the placer and bounded whatever the
// machine's thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "face/face_placer.hpp"
#include "imaging/fixture_images.hpp"
#include "imaging/photo_memory.hpp"
#include "imaging/photo_pipeline.hpp"
#include "imaging/watermark.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::face {
namespace {

using imaging::DecodePlan;
using imaging::PhotoWork;

// A grey baseline JPEG whose header claims width x height: a real small one with its frame
// header rewritten. Estimates read no more than the header.
void write_grey_jpeg_claiming(const std::filesystem::path& path, std::uint16_t width, std::uint16_t height) {
  testing::write_jpeg(path, testing::solid(16, 16, {128}));
  std::vector<std::uint8_t> bytes = testing::read_bytes(path);
  for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
      bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
      testing::write_bytes(path, bytes);
      return;
    }
  }
  FAIL() << "no frame header";
}

TEST(FaceSearchMemory, PhotosWithAFaceSearchFitTheBoundUpToAWidePanoramaAtItsSize) {
  const std::unique_ptr<imaging::AutoPlacer> placer = make_face_placer();
  struct Case {
    const char* name;
    DecodePlan plan;
    std::uint32_t max_dimension;
    bool fits;
  };
  constexpr std::uint64_t kMp151 = 14204ULL * 10652;
  constexpr std::uint64_t kPanorama = 65500ULL * 4646;
  const Case cases[] = {
      {"151 MP, fitted", {14204, 10652, 3, kMp151 * 3, 1 << 20}, 4000, true},
      {"151 MP at its size", {14204, 10652, 3, kMp151 * 3, 1 << 20}, 0, true},
      // Its RGBA copy, JPEG and what the search keeps take a 65500-column grey photo of 4646
      // rows past the bound at its size; the search's bands are bounded in pixels, so 4000 rows
      // still fit.
      {"65500x4646 grey at its size", {65500, 4646, 1, kPanorama, 65500 * 8}, 0, false},
      {"65500x4646 grey, fitted", {65500, 4646, 1, kPanorama, 65500 * 8}, 8000, true},
      {"65500x4000 grey at its size", {65500, 4000, 1, 65500ULL * 4000, 65500 * 8}, 0, true},
  };
  for (const Case& c : cases) {
    const PhotoWork work{c.max_dimension, 0.2F, placer.get()};
    EXPECT_EQ(!imaging::photo_memory_refusal(c.plan, work).has_value(), c.fits)
        << c.name << ": " << imaging::photo_peak_bytes(c.plan, work) << " bytes";
  }
}

// A publish uses every CPU; the estimate, and so whether the photo is published, must be the
// same on any machine.
TEST(FaceSearchMemory, TheEstimateDoesNotDependOnTheThreadCount) {
  quillmere::testing::TempDir dir;
  const auto path = (dir.path() / "panorama.jpg").string();
  write_grey_jpeg_claiming(path, 65500, 4000);
  WatermarkPreset preset;
  preset.content = {WatermarkContent::Kind::Text, "Studio"};
  preset.position = WatermarkPosition::Auto;
  preset.scale = 0.2F;
  preset.max_dimension = 0;
  const std::unique_ptr<imaging::AutoPlacer> placer = make_face_placer();
  const auto one = imaging::estimated_peak_bytes(path, preset, placer.get(), {.threads = Threads{1}});
  ASSERT_TRUE(one.has_value()) << one.error().detail();
  EXPECT_LE(*one, imaging::kMaxPhotoBytes);
  for (const unsigned threads : {4U, 8U, 64U}) {
    const auto many = imaging::estimated_peak_bytes(path, preset, placer.get(), {.threads = Threads{threads}});
    ASSERT_TRUE(many.has_value()) << many.error().detail();
    EXPECT_EQ(*many, *one) << threads << " threads";
  }
}

TEST(FaceSearchMemory, LogoEstimatesCoverTheirMeasuredPeaks) {
  const std::unique_ptr<imaging::AutoPlacer> placer = make_face_placer();
  // Peak RSS of quillmere-process-photo (release build) against what its logo is estimated to
  // take: the photo's share before the mark, and the logo's beside it.
  struct Case {
    const char* name;
    imaging::DecodePlan logo;
    imaging::Size photo;         // fitted, RGB
    std::uint64_t measured_kib;  // the highest of three runs on 8 threads, with the app's allocator
  };
  constexpr std::uint64_t kSide16 = 11585;
  const Case cases[] = {
      {"16-bit grey+alpha 11585^2, scale 1, auto, on 1200x800",
       {kSide16, kSide16, 4, kSide16 * kSide16 * 4, kSide16 * 8 + kSide16 * 16 + 64 * 1024},
       {1200, 800},
       819844},
  };
  for (const Case& c : cases) {
    const imaging::Size mark =
        imaging::logo_size(c.logo.width, c.logo.height, imaging::mark_box(1.0F, c.photo.width, c.photo.height));
    const std::uint64_t held =
        imaging::marked_photo_bytes(c.photo, 3, placer->memory(c.photo.width, c.photo.height).kept);
    EXPECT_GE(imaging::logo_peak_bytes(c.logo, mark, held), c.measured_kib * 1024) << c.name;
  }
}

}  // namespace
}  // namespace quillmere::face
