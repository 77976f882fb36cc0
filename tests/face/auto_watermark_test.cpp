// Position `auto` through the photo pipeline's watermark renderer with the real detector.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "face/face_placer.hpp"
#include "face/face_service.hpp"
#include "imaging/decode.hpp"
#include "imaging/watermark.hpp"
#include "fixtures.hpp"

namespace quillmere::face {
namespace {

// A wide text mark on a photo with one face: the mark's columns always cross the face's, so
// only rows away from the face keep it clear. Every drawn pixel must stay outside the face.
TEST(AutoWatermark, NeverDrawsOverTheFace) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  const std::string path = (std::filesystem::path(QUILLMERE_FACE_FIXTURES) / "astronaut.png").string();
  auto decoded = imaging::decode_image_file(path);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  const imaging::Image& photo = decoded->image;
  // Each changed pixel is found by comparing the marked image with this RGBA copy of the unmarked
  // photo, so it must be taken before any mark is applied.
  const imaging::Raster8 original = imaging::to_rgba8(photo);

  std::unique_ptr<imaging::AutoPlacer> placer = make_face_placer();
  const std::vector<std::uint8_t> grey = imaging::to_luma8(photo);
  FaceDetector detector = build_face_detector();
  // The face box used for checking is found separately with the real detector and default threads,
  // on the same grey pixels.
  const auto faces = detect_faces(detector, GreyImage{grey, static_cast<int>(photo.width()),
                                                      static_cast<int>(photo.height())},
                                  Threads{});
  // The test relies on exactly one face in this fixture; with none, the check below would pass
  // trivially.
  ASSERT_EQ(faces.size(), 1U);
  const FaceBox face = faces[0];

  WatermarkPreset preset;
  preset.content = {WatermarkContent::Kind::Text, "PROOF COPY"};
  preset.position = WatermarkPosition::Auto;
  preset.opacity = 1.0F;
  preset.scale = 0.5F;
  preset.margin = 0.02F;
  // The automatic position involves random draws, so each of the twelve runs may place the mark
  // differently, and every one of them must avoid the face.
  for (int run = 0; run < 12; ++run) {
    auto marked = imaging::apply_watermark(photo, preset, placer.get());
    ASSERT_TRUE(marked.has_value());
    std::size_t changed = 0;
    for (std::uint32_t y = 0; y < marked->height(); ++y) {
      for (std::uint32_t x = 0; x < marked->width(); ++x) {
        // Pixels whose four RGBA bytes match the original are taken as untouched; only those that
        // differ count as drawn.
        if (std::equal(marked->pixel(x, y), marked->pixel(x, y) + 4, original.pixel(x, y))) continue;
        ++changed;
        // The face box is half-open: it covers columns face.x up to face.x + width - 1, and rows
        // likewise.
        const bool in_face = x >= face.x && x < face.x + face.width && y >= face.y && y < face.y + face.height;
        ASSERT_FALSE(in_face) << "run " << run << ": pixel (" << x << ", " << y << ") inside the face";
      }
    }
    // More than 1000 changed pixels shows a mark was actually drawn, so the face check was not
    // passed by drawing nothing.
    EXPECT_GT(changed, 1000U) << "run " << run << ": no mark drawn";
  }
}

// Without a face, `auto` draws exactly what `random` draws: one x, then one y.
TEST(AutoWatermark, WithoutFacesPlacesLikeRandom) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  const std::string path = (std::filesystem::path(QUILLMERE_FACE_FIXTURES) / "coins.png").string();
  auto decoded = imaging::decode_image_file(path);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  std::unique_ptr<imaging::AutoPlacer> placer = make_face_placer();
  WatermarkPreset preset;
  preset.content = {WatermarkContent::Kind::Text, "PROOF"};
  preset.opacity = 1.0F;
  preset.scale = 0.3F;
  preset.margin = 0.05F;
  for (std::uint64_t seed : {1U, 2U, 3U}) {
    preset.position = WatermarkPosition::Auto;
    // Reseeding before each render starts both positions from the same generator state.
    imaging::seed_thread_random(seed);
    auto with_auto = imaging::apply_watermark(decoded->image, preset, placer.get());
    // One extra draw after the render reveals the generator state the render left behind; equal
    // values after both renders mean both advanced it alike.
    const std::int64_t next_after_auto = imaging::draw_uniform(0, 1'000'000);
    preset.position = WatermarkPosition::Random;
    imaging::seed_thread_random(seed);
    // The random position is rendered with no placer.
    auto with_random = imaging::apply_watermark(decoded->image, preset, nullptr);
    const std::int64_t next_after_random = imaging::draw_uniform(0, 1'000'000);
    ASSERT_TRUE(with_auto.has_value() && with_random.has_value());
    EXPECT_TRUE(std::ranges::equal(with_auto->samples(), with_random->samples())) << "seed " << seed;
    EXPECT_EQ(next_after_auto, next_after_random) << "seed " << seed;
  }
}

}  // namespace
}  // namespace quillmere::face
