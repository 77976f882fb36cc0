#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "fixture_images.hpp"
#include "imaging/decode.hpp"
#include "imaging/photo_pipeline.hpp"
#include "imaging/resample.hpp"
#include "imaging/watermark.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::imaging {
namespace {

using testing::TempDir;

WatermarkPreset text_preset(std::string text, std::uint32_t max_dimension,
                            WatermarkPosition position = WatermarkPosition::BottomRight) {
  WatermarkPreset preset;
  preset.content = {WatermarkContent::Kind::Text, std::move(text)};
  preset.position = position;
  preset.opacity = 0.6F;
  preset.scale = 0.3F;
  preset.margin = 0.03F;
  preset.max_dimension = max_dimension;
  return preset;
}

Raster8 noise(std::uint32_t width, std::uint32_t height, std::uint8_t channels, unsigned seed) {
  Raster8 raster(width, height, channels);
  std::mt19937 random(seed);
  // Smooth-ish content so that JPEG and resampling have something to do.
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint8_t c = 0; c < channels; ++c) {
        raster.pixel(x, y)[c] = static_cast<std::uint8_t>((x * (c + 1) + y * 2 + random() % 24) & 0xFF);
      }
    }
  }
  return raster;
}

Size jpeg_size(const std::vector<std::uint8_t>& jpeg) {
  TempDir dir;
  testing::write_bytes(dir.path() / "out.jpg", jpeg);
  const auto decoded = decode_image_file((dir.path() / "out.jpg").string());
  EXPECT_TRUE(decoded.has_value());
  if (!decoded) return {};
  return {decoded->image.width(), decoded->image.height()};
}

TEST(ProcessPhoto, FitsPhotoAndThumbnail) {
  TempDir dir;
  testing::write_jpeg(dir.path() / "wide.jpg", noise(600, 400, 3, 1));
  testing::write_jpeg(dir.path() / "sideways.jpg", noise(600, 400, 3, 2), testing::exif_with_orientation(6));
  testing::write_jpeg(dir.path() / "small.jpg", noise(300, 200, 3, 3));
  testing::write_jpeg(dir.path() / "reduced.jpg", noise(1001, 751, 3, 4));
  testing::write_png(dir.path() / "strip.png", Image(noise(3000, 2, 3, 5)));
  struct Case {
    const char* file;
    std::uint32_t max_dimension;
    Size photo;
    Size thumbnail;
  };
  const Case cases[] = {
      {"wide.jpg", 0, {600, 400}, {480, 320}},
      {"wide.jpg", 600, {600, 400}, {480, 320}},
      {"wide.jpg", 2048, {600, 400}, {480, 320}},
      {"sideways.jpg", 300, {200, 300}, {200, 300}},  // fitted by its upright size
      {"sideways.jpg", 0, {400, 600}, {320, 480}},
      {"small.jpg", 2048, {300, 200}, {300, 200}},
      {"reduced.jpg", 250, {250, 188}, {250, 188}},
      {"reduced.jpg", 500, {500, 375}, {480, 360}},
      {"strip.png", 480, {480, 1}, {480, 1}},
  };
  for (const Case& c : cases) {
    const auto result = process_photo((dir.path() / c.file).string(), text_preset("Studio", c.max_dimension), nullptr);
    ASSERT_TRUE(result.has_value()) << c.file;
    EXPECT_EQ(jpeg_size(result->photo), c.photo) << c.file << " " << c.max_dimension;
    EXPECT_EQ(jpeg_size(result->thumbnail), c.thumbnail) << c.file << " " << c.max_dimension;
  }
}

TEST(ProcessPhoto, ALongerSideEqualToTheLimitIsNotResampled) {
  TempDir dir;
  testing::write_jpeg(dir.path() / "photo.jpg", noise(640, 480, 3, 6));
  const auto path = (dir.path() / "photo.jpg").string();
  const auto kept = process_photo(path, text_preset("Studio", 0), nullptr);
  const auto at_limit = process_photo(path, text_preset("Studio", 640), nullptr);
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(kept->photo, at_limit->photo);
  EXPECT_EQ(kept->thumbnail, at_limit->thumbnail);
}

TEST(ProcessPhoto, SameInputGivesTheSameBytesOnAnyThreadCount) {
  // A JPEG is fitted while it is decoded, on as many threads as given: the bytes must not change.
  // The second photo is decoded at half size (an odd extent) and stored on its side.
  TempDir dir;
  testing::write_jpeg(dir.path() / "photo.jpg", noise(1300, 900, 3, 7));
  testing::write_jpeg(dir.path() / "reduced.jpg", noise(1701, 1133, 3, 6), testing::exif_with_orientation(6));
  for (const char* name : {"photo.jpg", "reduced.jpg"}) {
    const auto path = (dir.path() / name).string();
    for (const auto position : {WatermarkPosition::BottomRight, WatermarkPosition::Random}) {
      seed_thread_random(5);
      const auto one = process_photo(path, text_preset("Quillmere", 700, position), nullptr, {Threads{1}});
      ASSERT_TRUE(one.has_value());
      for (const unsigned threads : {2U, 5U, 16U}) {
        seed_thread_random(5);
        const auto many = process_photo(path, text_preset("Quillmere", 700, position), nullptr, {Threads{threads}});
        ASSERT_TRUE(many.has_value());
        EXPECT_EQ(one->photo, many->photo) << name << " " << threads;
        EXPECT_EQ(one->thumbnail, many->thumbnail) << name << " " << threads;
      }
    }
  }
}

// The markers of a JPEG up to its first scan.
std::vector<int> markers(const std::vector<std::uint8_t>& jpeg) {
  std::vector<int> found;
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const int marker = jpeg[i + 1];
    found.push_back(marker);
    if (marker == 0xDA) break;
    i += 2 + ((std::size_t{jpeg[i + 2]} << 8U) | jpeg[i + 3]);
  }
  return found;
}

TEST(ProcessPhoto, WritesBaselineJfifWithoutExif) {
  TempDir dir;
  testing::write_jpeg(dir.path() / "photo.jpg", noise(200, 100, 3, 8), testing::exif_with_orientation(3));
  const auto result = process_photo((dir.path() / "photo.jpg").string(), text_preset("x", 0), nullptr);
  ASSERT_TRUE(result.has_value());
  for (const auto* jpeg : {&result->photo, &result->thumbnail}) {
    ASSERT_GE(jpeg->size(), 20U);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    const auto found = markers(*jpeg);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), 0xE0);                                  // JFIF APP0 first
    EXPECT_EQ(std::string(jpeg->begin() + 6, jpeg->begin() + 10), "JFIF");
    EXPECT_EQ(std::ranges::count(found, 0xE1), 0);                   // no EXIF
    EXPECT_EQ(std::ranges::count(found, 0xC0), 1);                   // baseline frame
  }
}

TEST(ProcessPhoto, TransparentAreasKeepTheirStoredColour) {
  TempDir dir;
  testing::write_png(dir.path() / "clear.png", Image(testing::solid(64, 64, {200, 30, 30, 0})));
  const auto result = process_photo((dir.path() / "clear.png").string(), text_preset("", 0), nullptr);
  ASSERT_TRUE(result.has_value());
  testing::write_bytes(dir.path() / "out.jpg", result->photo);
  const auto decoded = decode_image_file((dir.path() / "out.jpg").string());
  ASSERT_TRUE(decoded.has_value());
  const Raster8 rgba = to_rgba8(decoded->image);
  EXPECT_NEAR(rgba.pixel(30, 30)[0], 200, 3);
  EXPECT_NEAR(rgba.pixel(30, 30)[1], 30, 3);
  EXPECT_NEAR(rgba.pixel(30, 30)[2], 30, 3);
}

TEST(ProcessPhoto, FailuresCarryThePhotoPath) {
  TempDir dir;
  testing::write_png(dir.path() / "png-named.jpg", Image(noise(20, 20, 3, 9)));
  testing::write_png(dir.path() / "very-wide.png", Image(testing::solid(70000, 1, {10, 20, 30})));
  const std::string missing = (dir.path() / "missing.jpg").string();
  const std::string mislabelled = (dir.path() / "png-named.jpg").string();
  const std::string wide = (dir.path() / "very-wide.png").string();

  const auto not_found = process_photo(missing, text_preset("x", 2048), nullptr);
  ASSERT_FALSE(not_found.has_value());
  EXPECT_EQ(not_found.error(),
            AppError::at_path(ErrorCode::ImageDecodeFailed, missing, "No such file or directory (os error 2)"));

  const auto wrong = process_photo(mislabelled, text_preset("x", 2048), nullptr);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().code(), ErrorCode::ImageDecodeFailed);
  EXPECT_EQ(wrong.error().subject(), mislabelled);

  // A JPEG that ends half-way fails while its rows are being fitted beside the decoder.
  testing::write_jpeg(dir.path() / "whole.jpg", noise(1600, 1200, 3, 11));
  std::vector<std::uint8_t> half = testing::read_bytes(dir.path() / "whole.jpg");
  half.resize(half.size() / 2);
  const std::string cut = (dir.path() / "cut.jpg").string();
  testing::write_bytes(cut, half);
  for (const unsigned threads : {1U, 4U}) {
    const auto truncated = process_photo(cut, text_preset("x", 700), nullptr, {Threads{threads}});
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error().code(), ErrorCode::ImageDecodeFailed);
    EXPECT_EQ(truncated.error().subject(), cut);
  }

  const auto too_wide = process_photo(wide, text_preset("x", 0), nullptr);
  ASSERT_FALSE(too_wide.has_value());
  EXPECT_EQ(too_wide.error().code(), ErrorCode::ImageEncodeFailed);
  EXPECT_EQ(too_wide.error().subject(), wide);
  EXPECT_NE(too_wide.error().detail().find("65500"), std::string::npos) << too_wide.error().detail();
}

TEST(ProcessPhoto, TheDecoderLimitHoldsTheStoredPixelsAlone) {
  // Each photo runs under a decoder limit of exactly its stored width x height x bytes per
  // pixel, at its own fit: neither the decoder's working memory (row tables, a progressive
  // JPEG's coefficients, a single strip) nor the copies made after decoding (fitted, upright,
  // RGBA) count against it. One byte less is refused, naming the file's size and that limit.
  TempDir dir;
  testing::write_png(dir.path() / "kept.png", Image(noise(400, 300, 3, 21)));
  testing::write_png(dir.path() / "fitted.png", Image(noise(900, 600, 3, 22)));
  testing::write_progressive_jpeg(dir.path() / "streamed.jpg", noise(1800, 1200, 3, 23));
  testing::write_jpeg(dir.path() / "sideways.jpg", noise(600, 400, 3, 24), testing::exif_with_orientation(6));
  testing::write_solid_tiff(dir.path() / "strip.tif", 700, 500, 16, {4000, 30000, 60000});
  struct Case {
    const char* name;
    std::uint32_t max_dimension;
    std::uint64_t stored_bytes;
    const char* size;
  };
  const Case cases[] = {
      {"kept.png", 0, 400 * 300 * 3, "400x300"},          // kept at its size: only the RGBA copy follows
      {"fitted.png", 500, 900 * 600 * 3, "900x600"},      // resampled after decoding
      {"streamed.jpg", 500, 1800 * 1200 * 3, "1800x1200"},  // resampled while decoding
      {"streamed.jpg", 0, 1800 * 1200 * 3, "1800x1200"},    // decoded whole
      {"sideways.jpg", 0, 600 * 400 * 3, "600x400"},      // turned upright
      {"strip.tif", 0, 700 * 500 * 6, "700x500"},         // one Deflate strip
  };
  for (const Case& c : cases) {
    const std::string path = (dir.path() / c.name).string();
    const WatermarkPreset preset = text_preset("x", c.max_dimension);
    const auto kept =
        process_photo(path, preset, nullptr, {.threads = Threads{2}, .decoder_limit = c.stored_bytes});
    EXPECT_TRUE(kept.has_value()) << c.name << " at " << c.max_dimension << ": " << kept.error().detail();

    const auto refused =
        process_photo(path, preset, nullptr, {.threads = Threads{2}, .decoder_limit = c.stored_bytes - 1});
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error().code(), ErrorCode::ImageDecodeFailed) << c.name;
    EXPECT_NE(refused.error().detail().find("image of " + std::string(c.size) + " needs " +
                                            std::to_string(c.stored_bytes) + " bytes for its pixels, above the limit of " +
                                            std::to_string(c.stored_bytes - 1) + " bytes a decoder may allocate"),
              std::string::npos)
        << c.name << ": " << refused.error().detail();
  }
}

TEST(ProcessPhoto, LargePhotosWithinTheCeilingArePublishedAtTheirSize) {
  // Camera-sized photos whose stored pixels are within 512 MiB, in the layouts whose decoders
  // need the most working memory, kept at their size: with that working memory, or the RGBA
  // copy made after decoding, each holds more than 512 MiB. (Fitted photos are admitted by
  // the same rule: ProcessPhoto.TheDecoderLimitHoldsTheStoredPixelsAlone and
  // ReducedDecode.AdmittedByTheStoredSizeAloneAtEveryFit.)
  TempDir dir;
  struct Case {
    const char* name;
    Size size;
  };
  const Case cases[] = {
      {"medium-format-420.jpg", {11648, 8736}},  // progressive 4:2:0: 305 MB of RGB, 305 MB of coefficients
      {"progressive-444.jpg", {10800, 7200}},    // progressive 4:4:4: 233 MB of RGB, 467 MB of coefficients
      {"one-strip.tif", {12000, 8000}},          // 288 MB of RGB in one Deflate strip
      {"one-strip-16.tif", {8256, 5504}},        // 273 MB of 16-bit RGB in one Deflate strip
      {"large.png", {12000, 8000}},              // 288 MB of RGB
      {"large-16.png", {8200, 5500}},            // 361 MB of 16-bit RGBA
  };
  testing::write_solid_jpeg(dir.path() / cases[0].name, 11648, 8736, {200, 120, 40}, {.progressive = true});
  testing::write_solid_jpeg(dir.path() / cases[1].name, 10800, 7200, {40, 120, 200},
                            {.progressive = true, .subsampled = false});
  testing::write_solid_tiff(dir.path() / cases[2].name, 12000, 8000, 8, {90, 160, 30});
  testing::write_solid_tiff(dir.path() / cases[3].name, 8256, 5504, 16, {50000, 20000, 9000});
  testing::write_solid_png(dir.path() / cases[4].name, 12000, 8000, 8, {30, 90, 160});
  testing::write_solid_png(dir.path() / cases[5].name, 8200, 5500, 16, {50000, 20000, 9000, 65535});
  for (const Case& c : cases) {
    const auto result = process_photo((dir.path() / c.name).string(), text_preset("x", 0), nullptr, {Threads{4}});
    ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().detail();
    EXPECT_EQ(jpeg_size(result->photo), c.size) << c.name;
    EXPECT_EQ(jpeg_size(result->thumbnail), fit_size(c.size, kThumbnailMaxSide)) << c.name;
  }
}

TEST(PhotoMemory, RealPhotosFitTheBoundAndHugeGreyOnesAtTheirSizeDoNot) {
  struct Case {
    const char* name;
    DecodePlan plan;
    PhotoWork work;
    bool fits;
  };
  constexpr std::uint64_t kMp151 = 14204ULL * 10652;
  constexpr std::uint64_t kGrey = 23000ULL * 23000;
  const Case cases[] = {
      // 151 MP RGB kept at its size with the largest mark (with a face search: tests/face).
      {"151 MP baseline", {14204, 10652, 3, kMp151 * 3, 1 << 20}, {0, 1.0F, nullptr}, true},
      {"151 MP progressive 4:4:4", {14204, 10652, 3, kMp151 * 3, kMp151 * 6}, {0, 0.2F, nullptr}, true},
      {"151 MP progressive 4:4:4 fitted", {14204, 10652, 3, kMp151 * 3 / 16, kMp151 * 6}, {2048, 0.2F, nullptr}, true},
      // 529 MB of grey, whose RGBA copy alone is 2.1 GB at its size.
      {"23000^2 grey", {23000, 23000, 1, kGrey, 23000 * 8}, {0, 0.2F, nullptr}, false},
      {"23000^2 grey fitted", {23000, 23000, 1, kGrey, 23000 * 8}, {2048, 0.2F, nullptr}, true},
  };
  for (const Case& c : cases) {
    const auto refusal = photo_memory_refusal(c.plan, c.work);
    EXPECT_EQ(!refusal.has_value(), c.fits) << c.name << ": " << photo_peak_bytes(c.plan, c.work) << " bytes";
  }
  const auto grey = photo_memory_refusal(cases[3].plan, cases[3].work);
  ASSERT_TRUE(grey.has_value());
  EXPECT_NE(grey->find("image of 23000x23000 would hold about "), std::string::npos) << *grey;
  EXPECT_NE(grey->find("above the limit of 2147483648 bytes one photo may use"), std::string::npos) << *grey;
}

// A placer that states a fixed share of a photo's memory.
class StatedPlacer final : public AutoPlacer {
 public:
  explicit StatedPlacer(PlacerMemory share) : share_(share) {}
  MarkChooser study(const Image&, Threads) override { return {}; }
  PlacerMemory memory(std::uint32_t, std::uint32_t) const noexcept override { return share_; }

 private:
  PlacerMemory share_;
};

// What a placer holds while it studies the photo sits beside the fitted photo alone; what it
// keeps sits beside every later stage, the JPEG's the largest.
TEST(PhotoMemory, APlacersShareCountsWhileItStudiesAndWhatItKeepsAfter) {
  constexpr std::uint64_t kPixels = 1000 * 1000;
  constexpr std::uint64_t kGiB = 1ULL << 30;
  const DecodePlan plan{1000, 1000, 1, kPixels, 0};
  const std::uint64_t plain = photo_peak_bytes(plan, {0, 0.0F, nullptr});
  const StatedPlacer studying({kGiB, 0});
  const StatedPlacer keeping({kGiB, kGiB});
  EXPECT_EQ(photo_peak_bytes(plan, {0, 0.0F, &studying}), plain - 7 * kPixels + kPixels + kGiB);
  EXPECT_EQ(photo_peak_bytes(plan, {0, 0.0F, &keeping}), plain + kGiB);
}

TEST(PhotoMemory, ALogoCountsTowardThePhotosBound) {
  TempDir dir;
  const auto photo = (dir.path() / "photo.jpg").string();
  testing::write_jpeg(photo, noise(120, 80, 3, 4));
  const auto logo = dir.path() / "logo.png";
  testing::write_solid_png(logo, 5000, 5000, 8, {90});  // 25 MB of grey
  WatermarkPreset preset = text_preset("", 0);
  preset.content = {WatermarkContent::Kind::Logo, logo.string()};
  constexpr std::uint64_t kLimit = 48ULL << 20;

  const auto refused = process_photo(photo, preset, nullptr, {.threads = {}, .photo_limit = kLimit});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), ErrorCode::LogoUnreadable);
  EXPECT_EQ(refused.error().subject(), logo.string());
  EXPECT_NE(refused.error().detail().find("logo of 5000x5000"), std::string::npos) << refused.error().detail();
  EXPECT_NE(refused.error().detail().find("above the limit of 50331648 bytes"), std::string::npos)
      << refused.error().detail();
  EXPECT_TRUE(process_photo(photo, preset, nullptr, {.threads = {}, .photo_limit = 2 * kLimit}).has_value());
}

WatermarkPreset logo_preset(const std::filesystem::path& logo, std::uint32_t max_dimension, float scale = 1.0F) {
  WatermarkPreset preset = text_preset("", max_dimension);
  preset.content = {WatermarkContent::Kind::Logo, logo.string()};
  preset.scale = scale;
  return preset;
}

// Whether a photo with a logo is published must be the same on every machine: the estimate of
// the logo's resize takes no thread count.
TEST(PhotoMemory, ALogosEstimateIsTheSameOnAnyThreadCount) {
  TempDir dir;
  const auto photo_24mp = dir.path() / "24mp.png";
  const auto photo_151mp = dir.path() / "151mp.png";
  const auto logo_11500 = dir.path() / "logo-11500.png";
  const auto logo_16384 = dir.path() / "logo-16384.png";
  testing::write_bytes(photo_24mp, testing::png_claiming(6000, 4000, 8, 2));
  testing::write_bytes(photo_151mp, testing::png_claiming(14204, 10652, 8, 2));
  testing::write_bytes(logo_11500, testing::png_claiming(11500, 11500, 16, 0));
  testing::write_bytes(logo_16384, testing::png_claiming(16384, 16384, 16, 0));
  struct Case {
    const char* name;
    std::filesystem::path photo;
    WatermarkPreset preset;
  };
  const Case cases[] = {
      {"24 MP, 11500^2 16-bit grey logo at its size", photo_24mp, logo_preset(logo_11500, 0)},
      {"151 MP fitted to 2048, 16384^2 16-bit grey logo", photo_151mp, logo_preset(logo_16384, 2048)},
  };
  for (const Case& c : cases) {
    const auto one = estimated_peak_bytes(c.photo.string(), c.preset, nullptr, {.threads = Threads{1}});
    ASSERT_TRUE(one.has_value()) << c.name << ": " << one.error().detail();
    for (const unsigned threads : {8U, 64U, 256U}) {
      const auto many = estimated_peak_bytes(c.photo.string(), c.preset, nullptr, {.threads = Threads{threads}});
      ASSERT_TRUE(many.has_value()) << c.name;
      EXPECT_EQ(*many, *one) << c.name << ", " << threads << " threads";
    }
  }
}

TEST(PhotoMemory, ALogoThatCannotFitIsRefusedBeforeThePhotoIsDecoded) {
  // The damaged photo's header is valid but its pixels are not there: were it decoded, it
  // would fail with imageDecodeFailed. The logo's header claims 529 MB of grey.
  TempDir dir;
  const auto damaged = dir.path() / "damaged.png";
  const auto too_large = dir.path() / "too-large.png";
  const auto small_logo = dir.path() / "small-logo.png";
  testing::write_bytes(damaged, testing::png_claiming(1200, 800, 8, 2));
  testing::write_bytes(too_large, testing::png_claiming(23000, 23000, 8, 0));
  testing::write_bytes(dir.path() / "huge.png", testing::png_claiming(12000, 12000, 8, 0));  // RGBA copy: 576 MB
  testing::write_solid_png(small_logo, 40, 20, 8, {90});
  const PipelineOptions options{.threads = Threads{2}, .photo_limit = 256ULL << 20};
  struct Case {
    const char* name;
    std::filesystem::path photo;
    std::filesystem::path logo;
    ErrorCode code;
    std::filesystem::path subject;
  };
  // The photo's own errors from its header come first; a logo that cannot be read at all is
  // reported after the photo's decode, as before.
  const Case cases[] = {
      {"missing photo", dir.path() / "none.png", too_large, ErrorCode::ImageDecodeFailed, dir.path() / "none.png"},
      {"photo above its own bound", dir.path() / "huge.png", too_large, ErrorCode::ImageDecodeFailed,
       dir.path() / "huge.png"},
      {"damaged photo, missing logo", damaged, dir.path() / "none.png", ErrorCode::ImageDecodeFailed, damaged},
      {"damaged photo, small logo", damaged, small_logo, ErrorCode::ImageDecodeFailed, damaged},
      {"damaged photo, logo that cannot fit", damaged, too_large, ErrorCode::LogoUnreadable, too_large},
  };
  for (const Case& c : cases) {
    const auto result = process_photo(c.photo.string(), logo_preset(c.logo, 0), nullptr, options);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().code(), c.code) << c.name << ": " << result.error().detail();
    EXPECT_EQ(result.error().subject(), c.subject.string()) << c.name;
  }
  const auto refused = process_photo(damaged.string(), logo_preset(too_large, 0), nullptr, options);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().detail().find("drawing a logo of 23000x23000 at 799x799 would hold about "),
            std::string::npos)
      << refused.error().detail();
  EXPECT_NE(refused.error().detail().find("above the limit of 268435456 bytes one photo may use"), std::string::npos)
      << refused.error().detail();
}

TEST(PhotoMemory, ALogoIsRefusedFromTheHeadersOnlyWhenItFitsNeitherWayUp) {
  // A wide logo is drawn larger on a landscape photo than on a portrait one. Within a limit
  // just below its peak on the photo as stored, the photo stored sideways with an EXIF quarter
  // turn is marked upright, and the one stored upright is refused.
  TempDir dir;
  const auto upright = dir.path() / "upright.jpg";
  const auto sideways = dir.path() / "sideways.jpg";
  const auto logo = dir.path() / "wide-logo.png";
  testing::write_jpeg(upright, noise(600, 400, 3, 5));
  testing::write_jpeg(sideways, noise(600, 400, 3, 5), testing::exif_with_orientation(6));
  testing::write_solid_png(logo, 4000, 1000, 8, {90});
  const WatermarkPreset preset = logo_preset(logo, 0);
  const auto stored_peak = estimated_peak_bytes(upright.string(), preset, nullptr, {.threads = Threads{2}});
  ASSERT_TRUE(stored_peak.has_value()) << stored_peak.error().detail();
  const PipelineOptions options{.threads = Threads{2}, .photo_limit = *stored_peak - 1};

  const auto turned = process_photo(sideways.string(), preset, nullptr, options);
  ASSERT_TRUE(turned.has_value()) << turned.error().detail();
  EXPECT_EQ(jpeg_size(turned->photo), (Size{400, 600}));
  const auto refused = process_photo(upright.string(), preset, nullptr, options);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), ErrorCode::LogoUnreadable);
  EXPECT_NE(refused.error().detail().find("logo of 4000x1000 at 600x150"), std::string::npos)
      << refused.error().detail();
}

struct PipeCloser {
  void operator()(std::FILE* pipe) const noexcept { pclose(pipe); }
};

std::string run(const std::string& command) {
  std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  std::string out;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  return out;
}

TEST(ProcessPhotoTool, WritesBothJpegsOrPrintsTheError) {
  TempDir dir;
  testing::write_jpeg(dir.path() / "photo.jpg", noise(900, 600, 3, 10));
  const std::string tool = std::string(QUILLMERE_BUILD_DIR) + "/quillmere-process-photo";
  const std::string preset =
      R"('{"content":{"kind":"text","text":"Studio"},"position":"random","opacity":0.5,"scale":0.2,"margin":0.03,"maxDimension":600}')";
  const std::string out = dir.str();
  EXPECT_EQ(run(tool + " " + out + "/photo.jpg " + preset + " " + out + "/p.jpg " + out + "/t.jpg --seed 3 ; echo $?"),
            "0\n");
  EXPECT_EQ(jpeg_size(testing::read_bytes(dir.path() / "p.jpg")), (Size{600, 400}));
  EXPECT_EQ(jpeg_size(testing::read_bytes(dir.path() / "t.jpg")), (Size{480, 320}));

  const std::string expected = R"x({"code":"imageDecodeFailed","detail":"No such file or directory (os error 2)","path":")x" +
                               out + "/none.jpg\"}\n1\n";
  EXPECT_EQ(run(tool + " " + out + "/none.jpg " + preset + " " + out + "/p.jpg " + out + "/t.jpg ; echo $?"), expected);

  // An output that cannot be written is named with the reason.
  EXPECT_EQ(run(tool + " " + out + "/photo.jpg " + preset + " " + out + "/no/p.jpg " + out + "/t.jpg 2>&1 ; echo $?"),
            "cannot write " + out + "/no/p.jpg: No such file or directory (os error 2)\n2\n");
}

}  // namespace
}  // namespace quillmere::imaging
