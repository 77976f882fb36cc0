// Files whose decode would cost minutes in small memory: refused by a rule, or decoded without
// the part that costs the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/records/watermark_preset.hpp"
#include "fixture_images.hpp"
#include "plain_preset.hpp"
#include "imaging/decode.hpp"
#include "imaging/image.hpp"
#include "imaging/photo_pipeline.hpp"
#include "support/temp_dir.hpp"

#include <tiffio.h>

namespace quillmere::imaging {
namespace {

using testing::TempDir;
using testing::plain_preset;

Raster8 gradient(std::uint32_t width, std::uint32_t height, std::uint8_t channels) {
  Raster8 raster(width, height, channels);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint8_t c = 0; c < channels; ++c) raster.pixel(x, y)[c] = static_cast<std::uint8_t>(x * (c + 1) + y * 3);
    }
  }
  return raster;
}

// Every pixel of `image` has the colour of the same pixel of `rgb`.
void expect_same_rgb(const Image& image, const Raster8& rgb, const std::string& label) {
  ASSERT_EQ(image.width(), rgb.width()) << label;
  ASSERT_EQ(image.height(), rgb.height()) << label;
  const Raster8 rgba = to_rgba8(image);
  std::size_t differing = 0;
  for (std::uint32_t y = 0; y < rgb.height(); ++y) {
    for (std::uint32_t x = 0; x < rgb.width(); ++x) {
      if (!std::equal(rgb.pixel(x, y), rgb.pixel(x, y) + 3, rgba.pixel(x, y))) ++differing;
    }
  }
  EXPECT_EQ(differing, 0U) << label;
}

// The JPEG with the entropy-coded data of its first scan damaged: its first bytes become stuffed
// 0xFF bytes, a run of one bits that no Huffman code matches.
std::vector<std::uint8_t> first_scan_damaged(std::vector<std::uint8_t> jpeg) {
  std::size_t at = 2;  // past SOI: marker segments up to the first SOS
  for (;;) {
    const std::uint8_t marker = jpeg.at(at + 1);
    at += 2 + (std::size_t{jpeg.at(at + 2)} << 8U | jpeg.at(at + 3));
    if (marker == 0xDA) break;
  }
  for (std::size_t i = 0; i < 8; i += 2) {
    jpeg.at(at + i) = 0xFF;
    jpeg.at(at + i + 1) = 0x00;
  }
  return jpeg;
}

// A 64 x 64 progressive JPEG whose first component is sampled 4 x 2 and the two others 1 x 1,
// every block zero: a DC scan of all three, then `scans` AC scans of the third component, its
// 8 blocks (a tenth of the image's) in one end-of-band run each.
std::vector<std::uint8_t> chroma_scans_jpeg(int scans) {
  std::vector<std::uint8_t> out = {0xFF, 0xD8};
  const auto segment = [&](std::uint8_t marker, const std::vector<std::uint8_t>& data) {
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>((data.size() + 2) >> 8U),
                           static_cast<std::uint8_t>(data.size() + 2)});
    out.insert(out.end(), data.begin(), data.end());
  };
  std::vector<std::uint8_t> quant(65, 1);
  quant[0] = 0;
  segment(0xDB, quant);
  segment(0xC2, {8, 0, 64, 0, 64, 3, 1, 0x42, 0, 2, 0x11, 0, 3, 0x11, 0});
  // DC: one code of length 1 (difference 0); AC: one code of length 1, EOB3 (a run of 8).
  std::vector<std::uint8_t> tables = {0x00, 1};
  tables.insert(tables.end(), 15, 0);
  tables.push_back(0x00);
  tables.push_back(0x10);
  tables.push_back(1);
  tables.insert(tables.end(), 15, 0);
  tables.push_back(0x30);
  segment(0xC4, tables);
  segment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0});
  out.insert(out.end(), 10, 0x00);  // 8 MCUs of 10 blocks, a 0 bit each
  for (int i = 0; i < scans; ++i) {
    segment(0xDA, {1, 3, 0x00, 1, 63, 0x00});
    out.push_back(0x0F);  // 0, then 000 for the run's extra bits, then one bits
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

TEST(CostlyFiles, JpegsOfMoreScanWorkThanAnyEncoderWritesAreRefused) {
  using testing::ProgressiveJpeg;
  constexpr const char* kPasses = "the JPEG's scans pass over its image more than 12 times, more than any encoder writes";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    const char* refusal;  // nullptr: published
  };
  const Raster8 colour = gradient(96, 64, 3);
  const Raster8 grey = gradient(96, 64, 1);
  const auto progressive = [](const Raster8& pixels, ProgressiveJpeg how) {
    return [&pixels, how](const std::string& p) { testing::write_progressive_jpeg(p, pixels, how); };
  };
  const Case cases[] = {
      // What encoders write: libjpeg's standard scripts (10 scans in colour, 6 in grey, 18 in
      // CMYK), at 4:2:0 and 4:4:4, with Huffman tables optimised for the image.
      {"standard-420.jpg", progressive(colour, {.subsampled = true}), nullptr},
      {"standard-444.jpg", progressive(colour, {}), nullptr},
      {"optimised-420.jpg", progressive(colour, {.subsampled = true, .optimized = true}), nullptr},
      {"optimised-grey.jpg", progressive(grey, {.optimized = true}), nullptr},
      {"standard-cmyk.jpg", [&](const std::string& p) { testing::write_cmyk_jpeg(p, colour, ProgressiveJpeg{}); }, nullptr},
      // Scans that each cover one component: every scan of a grey image passes over all of its
      // blocks, a scan of one colour component over a third of them (after one DC scan of all).
      {"12-passes-grey.jpg", progressive(grey, {.scans = 12}), nullptr},
      {"13-passes-grey.jpg", progressive(grey, {.scans = 13}), kPasses},
      {"12-passes-444.jpg", progressive(colour, {.scans = 34}), nullptr},
      {"12.3-passes-444.jpg", progressive(colour, {.scans = 35}), kPasses},
      // The longest script cjpeg and jpegtran accept, and longer ones.
      {"100-scans.jpg", progressive(colour, {.scans = 100}), kPasses},
      {"1000-scans.jpg", progressive(colour, {.scans = 1000}), kPasses},
      // Scans over a tenth of the image: within 12 passes, but not past 100 scans.
      {"100-scans-chroma.jpg", [](const std::string& p) { testing::write_bytes(p, chroma_scans_jpeg(99)); }, nullptr},
      {"101-scans-chroma.jpg", [](const std::string& p) { testing::write_bytes(p, chroma_scans_jpeg(100)); },
       "the JPEG has more than 100 scans, more than any encoder writes"},
      // Read from the markers before any scan is decoded, with restart markers inside the scans
      // too.
      {"101-scans-first-damaged.jpg",
       [&](const std::string& p) {
         testing::write_progressive_jpeg(p, colour, {.scans = 101});
         testing::write_bytes(p, first_scan_damaged(testing::read_bytes(p)));
       },
       kPasses},
      {"101-scans-restarts.jpg", progressive(colour, {.scans = 101, .restarts = true}), kPasses},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = (dir.path() / c.name).string();
    c.write(path);
    const auto result = process_photo(path, plain_preset(), nullptr);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().detail();
      continue;
    }
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().code(), ErrorCode::ImageDecodeFailed) << c.name;
    EXPECT_EQ(result.error().detail(), c.refusal) << c.name;
  }
}

TEST(CostlyFiles, APngStreamIsNotReadPastItsRows) {
  // Once the rows are in, what the stream holds after them is never looked at: more data,
  // damaged data or none at all. An eXIf chunk after it is still found.
  const Raster8 pixels = gradient(100, 100, 3);
  const auto [rows, more] = testing::png_stream_with_more(pixels, 8 * 1024 * 1024);
  const std::vector<std::uint8_t> garbage(5000, 0xA5);
  const testing::PngChunk header{"IHDR", testing::png_header(100, 100, 8, 2)};
  const testing::PngChunk image{"IDAT", rows};
  const testing::PngChunk end{"IEND", {}};
  std::vector<std::uint8_t> exif = testing::exif_with_orientation(6);
  exif.erase(exif.begin(), exif.begin() + 6);  // eXIf holds the TIFF structure alone

  std::vector<std::uint8_t> cut_off = testing::png_of_chunks({header, image, {"IDAT", garbage}});
  cut_off.resize(cut_off.size() - 4000);
  // The rows in small chunks, as encoders split them.
  std::vector<testing::PngChunk> pieces{header};
  for (std::size_t at = 0; at < rows.size(); at += 97) {
    pieces.push_back({"IDAT", {rows.begin() + static_cast<std::ptrdiff_t>(at),
                               rows.begin() + static_cast<std::ptrdiff_t>(std::min(at + 97, rows.size()))}});
  }
  pieces.insert(pieces.end(), {{"IDAT", garbage}, {"eXIf", exif}, end});
  const std::vector<std::uint8_t> many_image_chunks = testing::png_of_chunks(pieces);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Orientation orientation;
  };
  const Case cases[] = {
      {"more.png", testing::png_of_chunks({header, image, {"IDAT", more}, end}), Orientation::Normal},
      {"damaged.png", testing::png_of_chunks({header, image, {"IDAT", garbage, true}, end}), Orientation::Normal},
      {"cut-off.png", cut_off, Orientation::Normal},
      {"exif-after.png", testing::png_of_chunks({header, image, {"IDAT", garbage, true}, {"eXIf", exif}, end}),
       Orientation::Rotate90},
      {"exif-after-many.png", many_image_chunks, Orientation::Rotate90},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = (dir.path() / c.name).string();
    testing::write_bytes(path, c.bytes);
    const auto decoded = decode_image_file(path);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded->orientation, c.orientation) << c.name;
    expect_same_rgb(decoded->image, pixels, c.name);
    const auto result = process_photo(path, plain_preset(), nullptr);
    EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().detail();
  }
}

TEST(CostlyFiles, AStopAfterThePngRowsKeepsEveryRow) {
  // Plain and interlaced, at sizes whose last rows and passes are short or empty.
  TempDir dir;
  for (const bool interlaced : {false, true}) {
    for (const auto& [width, height] : {std::pair{1U, 1U}, std::pair{2U, 3U}, std::pair{5U, 9U}, std::pair{33U, 17U},
                                       std::pair{100U, 101U}}) {
      Raster8 pixels(width, height, 3);
      std::uint32_t state = width * 7 + height;
      for (std::uint8_t& sample : pixels.samples()) sample = static_cast<std::uint8_t>((state = state * 1103515245U + 12345U) >> 24U);
      const auto path = dir.path() / "rows.png";
      testing::write_png(path, Image(pixels.clone()), {}, interlaced);
      const auto decoded = decode_image_file(path.string());
      ASSERT_TRUE(decoded.has_value()) << decoded.error();
      expect_same_rgb(decoded->image, pixels, std::to_string(width) + "x" + std::to_string(height) +
                                                  (interlaced ? " interlaced" : ""));
    }
  }
}

// Bytes this process has read from files so far (the kernel's count, /proc/self/io).
std::uint64_t bytes_read_by_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

TEST(CostlyFiles, ATallTiffStripOrTileIsReadOnce) {
  // One Deflate strip or tile of 1024 rows of noise, in a layout that goes through libtiff's RGBA
  // conversion: decoding a block again reads it from the file again.
  using testing::TiffBlocks;
  struct Case {
    const char* name;
    TiffBlocks layout;
  };
  const Case cases[] = {
      {"strip.tif", {.width = 1024, .height = 1024, .photometric = PHOTOMETRIC_MINISWHITE}},
      {"tile.tif", {.width = 1024, .height = 1024, .photometric = PHOTOMETRIC_MINISWHITE, .tile_width = 1024,
                    .tile_height = 1024}},
      {"planes.tif", {.width = 1024, .height = 1024, .photometric = PHOTOMETRIC_RGB, .samples = 4, .separate = true,
                      .alpha = EXTRASAMPLE_UNASSALPHA}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = (dir.path() / c.name).string();
    testing::write_noise_tiff(path, c.layout);
    const std::uint64_t file = std::filesystem::file_size(path);
    const std::uint64_t before = bytes_read_by_process();
    const auto decoded = decode_image_file(path);
    const std::uint64_t read = bytes_read_by_process() - before;
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    EXPECT_GE(read, file) << c.name;
    EXPECT_LT(read, file + file / 4) << c.name;
  }
}

// The pixels libtiff's conversion gives for the whole image in one call (which reads each
// strip or tile once), as the decoder's channels.
std::vector<std::uint8_t> converted_whole(const std::string& path, std::uint8_t channels) {
  std::vector<std::uint8_t> samples;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) return samples;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  std::vector<std::uint32_t> packed(std::size_t{width} * height);
  if (TIFFReadRGBAImageOriented(tiff, width, height, packed.data(), ORIENTATION_TOPLEFT, 1) != 0) {
    for (const std::uint32_t value : packed) {
      samples.insert(samples.end(), {static_cast<std::uint8_t>(TIFFGetR(value)), static_cast<std::uint8_t>(TIFFGetG(value)),
                                     static_cast<std::uint8_t>(TIFFGetB(value))});
      if (channels == 4) samples.push_back(static_cast<std::uint8_t>(TIFFGetA(value)));
    }
  }
  TIFFClose(tiff);
  return samples;
}

TEST(CostlyFiles, TiffLayoutsConvertedBlockByBlockKeepTheirPixels) {
  // Blocks taller than the rows converted at a time, ending inside the image and past it.
  using testing::TiffBlocks;
  constexpr std::uint32_t kWidth = 150;
  constexpr std::uint32_t kHeight = 300;
  struct Case {
    const char* name;
    TiffBlocks layout;
  };
  const Case cases[] = {
      {"min-is-white, one strip", {.photometric = PHOTOMETRIC_MINISWHITE}},
      {"min-is-white 16-bit, strips of 100", {.photometric = PHOTOMETRIC_MINISWHITE, .bits = 16, .rows_per_strip = 100}},
      {"palette, strips of 100", {.photometric = PHOTOMETRIC_PALETTE, .rows_per_strip = 100}},
      {"palette 4-bit, tiles 48x80", {.photometric = PHOTOMETRIC_PALETTE, .bits = 4, .tile_width = 48, .tile_height = 80}},
      {"1-bit, one strip", {.bits = 1}},
      {"1-bit, tiles 64x96", {.bits = 1, .tile_width = 64, .tile_height = 96}},
      {"CMYK, strips of 128", {.photometric = PHOTOMETRIC_SEPARATED, .samples = 4, .rows_per_strip = 128}},
      {"CMYK planes, one strip", {.photometric = PHOTOMETRIC_SEPARATED, .samples = 4, .separate = true}},
      {"RGB planes and alpha, strips of 100",
       {.photometric = PHOTOMETRIC_RGB, .samples = 4, .separate = true, .rows_per_strip = 100, .alpha = EXTRASAMPLE_UNASSALPHA}},
      {"grey plane and alpha, tiles 32x128",
       {.samples = 2, .separate = true, .tile_width = 32, .tile_height = 128, .alpha = EXTRASAMPLE_UNASSALPHA}},
      {"RGB 16-bit planes, tiles 64x160",
       {.photometric = PHOTOMETRIC_RGB, .bits = 16, .samples = 3, .separate = true, .tile_width = 64, .tile_height = 160}},
      {"YCbCr 2x2, one strip", {.photometric = PHOTOMETRIC_YCBCR, .samples = 3}},
      {"YCbCr 4x4, strips of 200", {.photometric = PHOTOMETRIC_YCBCR, .samples = 3, .rows_per_strip = 200, .subsampling = 0x44}},
      {"YCbCr 2x2, tiles 32x128", {.photometric = PHOTOMETRIC_YCBCR, .samples = 3, .tile_width = 32, .tile_height = 128}},
      {"YCbCr JPEG, strips of 160",
       {.photometric = PHOTOMETRIC_YCBCR, .samples = 3, .compression = COMPRESSION_JPEG, .rows_per_strip = 160}},
      {"CIE L*a*b*, one strip", {.photometric = PHOTOMETRIC_CIELAB, .samples = 3}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    TiffBlocks layout = c.layout;
    layout.width = kWidth;
    layout.height = kHeight;
    const std::string path = (dir.path() / "layout.tif").string();
    testing::write_noise_tiff(path, layout);
    const auto decoded = decode_image_file(path);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    const Raster8* raster = decoded->image.visit([](const auto& pixels) -> const Raster8* {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(pixels)>, Raster8>) return &pixels;
      return nullptr;
    });
    ASSERT_NE(raster, nullptr) << c.name;
    const std::vector<std::uint8_t> expected = converted_whole(path, raster->channels());
    ASSERT_EQ(expected.size(), raster->sample_count()) << c.name;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), raster->samples().begin())) << c.name;
  }
}

}  // namespace
}  // namespace quillmere::imaging
