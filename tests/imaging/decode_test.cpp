/*
 * Tests decode_image_file by writing small images with the fixture writers into a temporary
 * directory, decoding them back, and checking the orientation tag, the pixels, the channel layout
 * and the error text. Most checks are built on a 40x24 image of four coloured quadrants. The
 * orientation test stores that image already turned by the inverse of each tag.
 * expect_upright_quadrants then applies the decoded tag and samples each quadrant's centre, so a
 * correct decode always lands back on the upright image. Each test makes its own TempDir and
 * shares no files with the others.
 */
#include <gtest/gtest.h>

#include "fixture_images.hpp"
#include "imaging/decode.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::imaging {
namespace {

using testing::TempDir;

// An upright 40x24 image with four differently coloured quadrants.
constexpr std::uint8_t kQuadrants[4][3] = {{220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {230, 230, 230}};

// The colour index is (y >= 12 ? 2 : 0) + (x >= 20 ? 1 : 0), so the quadrants run 0 top-left, 1
// top-right, 2 bottom-left, 3 bottom-right. For example, pixel (25, 15) gets 2 + 1 = 3, the light
// grey. A fourth channel, when asked for, is opaque.
Raster8 quadrants(std::uint8_t channels = 3) {
  Raster8 raster(40, 24, channels);
  for (std::uint32_t y = 0; y < 24; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      const auto& colour = kQuadrants[(y >= 12 ? 2 : 0) + (x >= 20 ? 1 : 0)];
      std::uint8_t* p = raster.pixel(x, y);
      std::copy_n(colour, 3, p);
      if (channels == 4) p[3] = 255;
    }
  }
  return raster;
}

// Only Rotate90 and Rotate270 swap with each other. Every other orientation is treated as its own
// inverse, so storing an image turned by the result and then applying `o` gives back the original.
Orientation inverse(Orientation o) {
  if (o == Orientation::Rotate90) return Orientation::Rotate270;
  if (o == Orientation::Rotate270) return Orientation::Rotate90;
  return o;
}

// The image is cloned so that `decoded` stays as the decoder returned it. The size check comes
// first because a wrong rotation would leave the image 24x40, and the centre lookups would then
// read the wrong places.
void expect_upright_quadrants(const DecodedImage& decoded, int tolerance, const std::string& label) {
  const Image upright = apply_orientation(decoded.image.clone(), decoded.orientation);
  ASSERT_EQ(upright.width(), 40U) << label;
  ASSERT_EQ(upright.height(), 24U) << label;
  const Raster8 rgba = to_rgba8(upright);
  // Each point is the middle of a 20x12 quadrant, 6 or more pixels from any colour edge, so lossy
  // blurring at the borders does not reach it.
  const std::pair<std::uint32_t, std::uint32_t> centres[4] = {{10, 6}, {30, 6}, {10, 18}, {30, 18}};
  for (int q = 0; q < 4; ++q) {
    const std::uint8_t* p = rgba.pixel(centres[q].first, centres[q].second);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], kQuadrants[q][c], tolerance) << label << " quadrant " << q;
  }
}

// Tag values 1 to 8 are each written to JPEG, PNG and WebP through EXIF, and to TIFF through its
// own tag argument. Each decode must report the tag and come out upright; only JPEG gets a
// tolerance, of 24.
TEST(Decode, AppliesAllEightOrientationsInEveryFormat) {
  TempDir dir;
  for (unsigned value = 1; value <= 8; ++value) {
    const auto orientation = static_cast<Orientation>(value);
    const Image stored = apply_orientation(Image(quadrants()), inverse(orientation));
    // to_rgba8 gives 4 samples per pixel and the writers here take 3. The loop keeps the first
    // three of each, so pixel 5 copies source offsets 20 to 22 into destination offsets 15 to 17.
    const Raster8 rgb = to_rgba8(stored);
    Raster8 stored_rgb(stored.width(), stored.height(), 3);
    for (std::size_t p = 0; p < std::size_t{stored.width()} * stored.height(); ++p) {
      std::copy_n(rgb.samples().data() + p * 4, 3, stored_rgb.samples().data() + p * 3);
    }
    const std::string n = std::to_string(value);
    testing::write_jpeg(dir.path() / ("o" + n + ".jpg"), stored_rgb, testing::exif_with_orientation(value, value % 2 == 0));
    testing::write_png(dir.path() / ("o" + n + ".png"), Image(stored_rgb.clone()), testing::exif_with_orientation(value));
    testing::write_webp(dir.path() / ("o" + n + ".webp"), stored_rgb, testing::exif_with_orientation(value));
    testing::write_tiff(dir.path() / ("o" + n + ".tif"), Image(stored_rgb.clone()), value);
    for (const char* extension : {".jpg", ".png", ".webp", ".tif"}) {
      const std::string path = (dir.path() / ("o" + n + extension)).string();
      const auto decoded = decode_image_file(path);
      ASSERT_TRUE(decoded.has_value()) << path << ": " << decoded.error();
      EXPECT_EQ(decoded->orientation, orientation) << path;
      expect_upright_quadrants(*decoded, std::string(extension) == ".jpg" ? 24 : 0, path);
    }
  }
}

// The extension alone picks the decoder, ignoring case, and the file's contents are not looked at.
// A PNG named .jpg therefore fails inside the JPEG decoder, a name with no extension is
// unsupported, and the .bmp error quotes the extension.
TEST(Decode, ChoosesTheDecoderByExtensionOnly) {
  TempDir dir;
  const Raster8 rgb = quadrants();
  testing::write_png(dir.path() / "really-a-png.jpg", Image(rgb.clone()));
  testing::write_jpeg(dir.path() / "upper.JPG", rgb);
  testing::write_jpeg(dir.path() / "mixed.JpEg", rgb);
  testing::write_png(dir.path() / "no-extension", Image(rgb.clone()));
  testing::write_png(dir.path() / "image.bmp", Image(rgb.clone()));

  EXPECT_TRUE(decode_image_file((dir.path() / "upper.JPG").string()).has_value());
  EXPECT_TRUE(decode_image_file((dir.path() / "mixed.JpEg").string()).has_value());
  const auto mislabelled = decode_image_file((dir.path() / "really-a-png.jpg").string());
  ASSERT_FALSE(mislabelled.has_value());
  EXPECT_NE(mislabelled.error().find("JPEG"), std::string::npos) << mislabelled.error();
  const auto bare = decode_image_file((dir.path() / "no-extension").string());
  ASSERT_FALSE(bare.has_value());
  EXPECT_NE(bare.error().find("unsupported image format"), std::string::npos);
  const auto bmp = decode_image_file((dir.path() / "image.bmp").string());
  ASSERT_FALSE(bmp.has_value());
  EXPECT_NE(bmp.error().find("\"bmp\""), std::string::npos);
}

TEST(Decode, MissingFileGivesTheSystemText) {
  const auto missing = decode_image_file("/nonexistent/quillmere/photo.jpg");
  ASSERT_FALSE(missing.has_value());
  // The whole string is compared, so the OS error number is part of the expected text.
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// Each full file is decoded first, so any failure that follows comes from the cut. Keeping 0.2,
// 0.6 and 0.9 of a 1000-byte file writes 200, 600 and 900 bytes.
TEST(Decode, TruncatedFilesFailInEveryFormat) {
  TempDir dir;
  Raster8 noise(64, 64, 3);
  std::uint32_t state = 1;
  // A linear congruential step whose top 8 bits make each sample. Noise keeps compressed data
  // spread across the whole file, so every cut point removes pixel data.
  for (std::uint8_t& sample : noise.samples()) sample = static_cast<std::uint8_t>((state = state * 1103515245U + 12345U) >> 24U);
  testing::write_jpeg(dir.path() / "full.jpg", noise);
  testing::write_png(dir.path() / "full.png", Image(noise.clone()));
  testing::write_webp(dir.path() / "full.webp", noise);
  testing::write_tiff(dir.path() / "full.tif", Image(noise.clone()));
  for (const char* extension : {".jpg", ".png", ".webp", ".tif"}) {
    const auto bytes = testing::read_bytes(dir.path() / (std::string("full") + extension));
    ASSERT_TRUE(decode_image_file((dir.path() / (std::string("full") + extension)).string()).has_value());
    for (const double keep : {0.2, 0.6, 0.9}) {
      const auto cut = dir.path() / (std::string("cut") + extension);
      testing::write_bytes(cut, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(bytes.size()) * keep)});
      EXPECT_FALSE(decode_image_file(cut.string()).has_value()) << extension << " cut to " << keep;
    }
  }
}

// libtiff reports several errors on the way to a failure; the failure's own comes last.
TEST(Decode, AFailedTiffGivesTheFinalMessage) {
  TempDir dir;
  testing::write_tiff(dir.path() / "full.tif", Image(quadrants()));
  const auto bytes = testing::read_bytes(dir.path() / "full.tif");
  const auto cut = dir.path() / "cut.tif";
  // Half the file cuts through what libtiff has to read, so the decode fails and the last error it
  // reports is the one checked.
  testing::write_bytes(cut, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)});
  const auto decoded = decode_image_file(cut.string());
  ASSERT_FALSE(decoded.has_value());
  EXPECT_NE(decoded.error().find("TIFFReadDirectory: Failed to read directory"), std::string::npos) << decoded.error();
}

TEST(Decode, RefusesImagesAboveTheCeilingFromTheHeader) {
  TempDir dir;
  // 12000 x 12000 RGBA would need 576,000,000 bytes; the header alone must stop it.
  testing::write_bytes(dir.path() / "huge.png", testing::png_claiming(12000, 12000, 8, 6));
  const auto huge = decode_image_file((dir.path() / "huge.png").string());
  ASSERT_FALSE(huge.has_value());
  // 12000 x 12000 pixels x 4 samples gives the 576000000 bytes the message must name; png_claiming
  // writes only the header.
  EXPECT_NE(huge.error().find("576000000 bytes"), std::string::npos) << huge.error();
}

TEST(Decode, PixelLayoutsOfEachFormat) {
  TempDir dir;
  const Raster8 rgb = quadrants();
  // The pixel is read after RGBA expansion and returned as ints, so a failed EXPECT_EQ prints
  // numbers rather than raw bytes.
  const auto at = [](const Image& image, std::uint32_t x, std::uint32_t y) {
    const Raster8 rgba = to_rgba8(image);
    const std::uint8_t* p = rgba.pixel(x, y);
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };

  // Grey JPEG stays one channel.
  testing::write_jpeg(dir.path() / "grey.jpg", testing::solid(8, 8, {77}));
  auto grey = decode_image_file((dir.path() / "grey.jpg").string());
  ASSERT_TRUE(grey.has_value());
  EXPECT_EQ(grey->image.channels(), 1);

  // CMYK JPEG (Adobe, inverted inks) becomes RGB.
  testing::write_cmyk_jpeg(dir.path() / "cmyk.jpg", rgb);
  auto cmyk = decode_image_file((dir.path() / "cmyk.jpg").string());
  ASSERT_TRUE(cmyk.has_value()) << cmyk.error();
  EXPECT_EQ(cmyk->image.channels(), 3);
  expect_upright_quadrants(*cmyk, 24, "cmyk jpeg");

  // 16-bit PNG keeps its depth; interlaced and grey+alpha PNGs read right.
  Raster16 deep(5, 3, 3);
  for (std::uint16_t& sample : deep.samples()) sample = 0x1234;
  testing::write_png(dir.path() / "deep.png", Image(std::move(deep)));
  auto deep_decoded = decode_image_file((dir.path() / "deep.png").string());
  ASSERT_TRUE(deep_decoded.has_value());
  ASSERT_TRUE(deep_decoded->image.is_16bit());
  // Index 4 is the green sample of the second pixel. Since every sample was 0x1234, a match shows
  // the samples were not reduced to 8 bits.
  deep_decoded->image.visit([](const auto& raster) { EXPECT_EQ(raster.samples()[4], 0x1234); });

  testing::write_png(dir.path() / "interlaced.png", Image(rgb.clone()), {}, true);
  auto interlaced = decode_image_file((dir.path() / "interlaced.png").string());
  ASSERT_TRUE(interlaced.has_value());
  expect_upright_quadrants(*interlaced, 0, "interlaced png");

  testing::write_png(dir.path() / "grey-alpha.png", Image(testing::solid(4, 4, {90, 30})));
  auto grey_alpha = decode_image_file((dir.path() / "grey-alpha.png").string());
  ASSERT_TRUE(grey_alpha.has_value());
  // A grey value of 90 with alpha 30 expands to equal red, green and blue, and keeps its alpha.
  EXPECT_EQ(at(grey_alpha->image, 1, 1), (std::vector<int>{90, 90, 90, 30}));

  // A 2-bit palette with transparency gains an alpha channel.
  testing::write_palette_png(dir.path() / "palette.png", 4, 1, {0xFF000080U, 0x00FF00FFU}, {0, 1, 1, 0});
  auto palette = decode_image_file((dir.path() / "palette.png").string());
  ASSERT_TRUE(palette.has_value()) << palette.error();
  EXPECT_EQ(palette->image.channels(), 4);
  EXPECT_EQ(at(palette->image, 0, 0), (std::vector<int>{255, 0, 0, 128}));
  EXPECT_EQ(at(palette->image, 1, 0), (std::vector<int>{0, 255, 0, 255}));

  // WebP with alpha.
  testing::write_webp(dir.path() / "alpha.webp", testing::solid(6, 6, {10, 20, 30, 40}));
  auto webp = decode_image_file((dir.path() / "alpha.webp").string());
  ASSERT_TRUE(webp.has_value());
  EXPECT_EQ(at(webp->image, 2, 2), (std::vector<int>{10, 20, 30, 40}));

  // An animation's first frame.
  std::vector<Raster8> frames;
  frames.push_back(testing::solid(6, 4, {200, 10, 10, 255}));
  frames.push_back(testing::solid(6, 4, {10, 10, 200, 255}));
  testing::write_animated_webp(dir.path() / "animated.webp", frames);
  auto animated = decode_image_file((dir.path() / "animated.webp").string());
  ASSERT_TRUE(animated.has_value()) << animated.error();
  EXPECT_EQ(animated->image.width(), 6U);
  // The first frame is red and the second blue, so red at the centre shows the first frame was
  // taken.
  EXPECT_EQ(at(animated->image, 3, 3), (std::vector<int>{200, 10, 10, 255}));

  // TIFF: 16-bit RGB, palette, CMYK, separate planes and JPEG-compressed YCbCr.
  Raster16 deep_tiff(4, 4, 3);
  for (std::uint16_t& sample : deep_tiff.samples()) sample = 0xABCD;
  testing::write_tiff(dir.path() / "deep.tif", Image(std::move(deep_tiff)));
  auto deep_tif = decode_image_file((dir.path() / "deep.tif").string());
  ASSERT_TRUE(deep_tif.has_value()) << deep_tif.error();
  ASSERT_TRUE(deep_tif->image.is_16bit());
  for (const auto layout : {testing::TiffLayout::Palette, testing::TiffLayout::Cmyk, testing::TiffLayout::Planar,
                            testing::TiffLayout::YCbCrJpeg}) {
    const auto path = dir.path() / ("layout" + std::to_string(static_cast<int>(layout)) + ".tiff");
    // Writing tag 6 must decode as Rotate90, which is the same pairing the eight-orientation test
    // relies on.
    testing::write_tiff(path, Image(rgb.clone()), 6, layout);
    auto decoded = decode_image_file(path.string());
    ASSERT_TRUE(decoded.has_value()) << path << ": " << decoded.error();
    EXPECT_EQ(decoded->orientation, Orientation::Rotate90);
    // The stored quadrants, checked upright after undoing the tag.
    decoded->orientation = Orientation::Normal;
    expect_upright_quadrants(*decoded, layout == testing::TiffLayout::YCbCrJpeg ? 24 : 1, path.string());
  }
}

}  // namespace
}  // namespace quillmere::imaging
