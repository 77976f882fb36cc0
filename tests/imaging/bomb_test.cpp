// Image bombs: small files whose headers claim huge images, and ordinary images under floods of
// metadata. Each bomb must fail from the header, each flood decode keeping only what it reads,
// and the heap must stay small on the way.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <expected>
#include <optional>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/records/watermark_preset.hpp"
#include "fixture_images.hpp"
#include "heap_growth.hpp"
#include "plain_preset.hpp"
#include "imaging/codecs.hpp"
#include "imaging/decode.hpp"
#include "imaging/photo_pipeline.hpp"
#include "imaging/resample.hpp"
#include "support/temp_dir.hpp"

#include <tiffio.h>

namespace quillmere::imaging {
namespace {

using testing::TempDir;
using testing::peak_growth;
using testing::plain_preset;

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

TEST(ImageBombs, ATiffConversionHoldsNoMoreThanItsPlan) {
  // Tall blocks of noise converted to RGBA: one strip, one tile and four planes of one strip each
  // (the conversion reads every plane of a block at once). Each raw block is under 1 MiB, which
  // libtiff reads in one piece.
  using testing::TiffBlocks;
  struct Case {
    const char* name;
    TiffBlocks layout;
  };
  const Case cases[] = {
      {"strip.tif", {.width = 1024, .height = 768, .photometric = PHOTOMETRIC_MINISWHITE}},
      {"tile.tif", {.width = 1000, .height = 750, .photometric = PHOTOMETRIC_MINISWHITE, .tile_width = 1024,
                    .tile_height = 768}},
      {"planes.tif", {.width = 512, .height = 512, .photometric = PHOTOMETRIC_RGB, .samples = 4, .separate = true,
                      .alpha = EXTRASAMPLE_UNASSALPHA}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = (dir.path() / c.name).string();
    testing::write_noise_tiff(path, c.layout);
    DecodePlan plan;
    MemoryBudget budget(kMaxDecodeBytes, [&plan](const DecodePlan& admitted) -> std::optional<std::string> {
      plan = admitted;
      return std::nullopt;
    });
    std::expected<DecodedImage, std::string> decoded = std::unexpected(std::string());
    const std::int64_t peak = peak_growth([&] { decoded = decode_image_file(path, {}, budget); });
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    // Besides the plan: libtiff's directory, the inflater's window and the stream's buffer.
    const auto planned = static_cast<std::int64_t>(plan.pixel_bytes + plan.working_bytes);
    EXPECT_LT(peak, planned + 64 * 1024) << c.name;
  }
}

// Metadata floods: ordinary images under masses of metadata that the decoder has no use for.
// Only the metadata it reads may be kept (at most one segment), the rest is passed over.

void put_be16(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8U));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The JPEG with APP1 segments of these data inserted after its SOI.
std::vector<std::uint8_t> with_app1(const std::vector<std::uint8_t>& jpeg,
                                    const std::vector<std::vector<std::uint8_t>>& segments) {
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& data : segments) {
    out.insert(out.end(), {0xFF, 0xE1});
    put_be16(out, data.size() + 2);
    out.insert(out.end(), data.begin(), data.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<std::vector<std::uint8_t>> repeated(std::size_t count, const std::vector<std::uint8_t>& data) {
  return std::vector<std::vector<std::uint8_t>>(count, data);
}

template <typename... Lists>
std::vector<std::vector<std::uint8_t>> joined(Lists... lists) {
  std::vector<std::vector<std::uint8_t>> out;
  (out.insert(out.end(), lists.begin(), lists.end()), ...);
  return out;
}

// Decodes `bytes` written as `name`; the decode's heap peak goes to `peak`.
std::expected<DecodedImage, std::string> decode_bytes(const TempDir& dir, const std::string& name,
                                                      const std::vector<std::uint8_t>& bytes, std::int64_t& peak) {
  const auto path = (dir.path() / name).string();
  testing::write_bytes(path, bytes);
  std::expected<DecodedImage, std::string> decoded = std::unexpected(std::string());
  peak = peak_growth([&] { decoded = decode_image_file(path); });
  return decoded;
}

void expect_same_pixels(const DecodedImage& decoded, const Raster8& expected, const std::string& label) {
  const Raster8 rgba = to_rgba8(decoded.image);
  const Raster8 want = to_rgba8(Image(expected.clone()));
  ASSERT_EQ(rgba.width(), want.width()) << label;
  ASSERT_EQ(rgba.height(), want.height()) << label;
  EXPECT_TRUE(std::equal(rgba.samples().begin(), rgba.samples().end(), want.samples().begin())) << label;
}

TEST(MetadataFloods, AJpegKeepsOnlyItsFirstExifSegment) {
  TempDir dir;
  const Raster8 pixels = testing::solid(24, 16, {200, 40, 90});
  testing::write_jpeg(dir.path() / "plain.jpg", pixels);
  const auto plain = testing::read_bytes(dir.path() / "plain.jpg");
  std::int64_t peak = 0;
  const auto reference = decode_bytes(dir, "reference.jpg", plain, peak);
  ASSERT_TRUE(reference.has_value()) << reference.error();
  const Raster8 want = to_rgba8(reference->image);

  const auto exif = [](unsigned value) { return testing::exif_with_orientation(value); };
  const std::vector<std::uint8_t> tiny = {'a', 'b'};
  std::vector<std::uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
  std::vector<std::uint8_t> unreadable = {'E', 'x', 'i', 'f', 0, 0, 'X', 'X'};
  std::vector<std::uint8_t> big(65533, 0x5A);  // the largest segment
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> segments;
    Orientation orientation;
  };
  const Case cases[] = {
      {"after-other-app1", {xmp, exif(6), exif(3)}, Orientation::Rotate90},
      {"after-a-flood", joined(repeated(20'000, tiny), repeated(1, exif(8))), Orientation::Rotate270},
      {"before-a-flood-of-exif", joined(repeated(1, exif(3)), repeated(5'000, exif(6))), Orientation::Rotate180},
      {"unreadable-first", {unreadable, exif(6)}, Orientation::Normal},
      {"none", repeated(20'000, tiny), Orientation::Normal},
      // 20 MB of segments, which the decoder must not hold.
      {"after-large-segments", joined(repeated(300, big), repeated(1, exif(6))), Orientation::Rotate90},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_bytes(dir, std::string(c.name) + ".jpg", with_app1(plain, c.segments), peak);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded->orientation, c.orientation) << c.name;
    expect_same_pixels(*decoded, want, c.name);
    EXPECT_LT(peak, 2 * kMiB) << c.name;
  }
}

// The chunks as a PNG holds them, without the signature.
std::vector<std::uint8_t> png_chunk_bytes(const std::vector<testing::PngChunk>& chunks) {
  auto bytes = testing::png_of_chunks(chunks);
  bytes.erase(bytes.begin(), bytes.begin() + 8);
  return bytes;
}

TEST(MetadataFloods, APngKeepsNoTextOrUnknownChunks) {
  // Before the image data: 20 zTXt chunks of 1 MB of text each (1 KB compressed), iTXt, tEXt
  // and unknown chunks, and two eXIf chunks of which the first is read.
  TempDir dir;
  const Raster8 pixels = testing::solid(24, 16, {10, 20, 30});
  testing::write_png(dir.path() / "plain.png", Image(pixels.clone()));
  const auto plain = testing::read_bytes(dir.path() / "plain.png");
  std::vector<std::uint8_t> ztxt = {'k', 0, 0};
  {
    const std::vector<std::uint8_t> text(1'000'000, 't');
    std::vector<std::uint8_t> packed(compressBound(text.size()));
    uLongf size = packed.size();
    ASSERT_EQ(compress2(packed.data(), &size, text.data(), text.size(), 9), Z_OK);
    ztxt.insert(ztxt.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
  }
  std::vector<testing::PngChunk> chunks;
  for (int i = 0; i < 20; ++i) chunks.push_back({"zTXt", ztxt});
  for (int i = 0; i < 2000; ++i) {
    chunks.push_back({"tEXt", {'k', 0, 'v', 'a', 'l', 'u', 'e'}});
    chunks.push_back({"iTXt", {'k', 0, 0, 0, 0, 0, 'v'}});
    chunks.push_back({"quIl", std::vector<std::uint8_t>(100, 1)});
  }
  for (const unsigned value : {6U, 3U}) {
    const auto exif = testing::exif_with_orientation(value);
    chunks.push_back({"eXIf", {exif.begin() + 6, exif.end()}});  // a TIFF structure, without "Exif\0\0"
  }
  const auto flood = png_chunk_bytes(chunks);
  std::vector<std::uint8_t> bytes(plain.begin(), plain.begin() + 8 + 25);  // signature and IHDR
  bytes.insert(bytes.end(), flood.begin(), flood.end());
  bytes.insert(bytes.end(), plain.begin() + 8 + 25, plain.end());
  std::int64_t peak = 0;
  const auto decoded = decode_bytes(dir, "flood.png", bytes, peak);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->orientation, Orientation::Rotate90);
  expect_same_pixels(*decoded, pixels, "flood.png");
  EXPECT_LT(peak, 2 * kMiB);
}

// The eXIf chunk of an orientation: the TIFF structure, without "Exif\0\0".
testing::PngChunk exif_chunk(unsigned orientation) {
  const auto exif = testing::exif_with_orientation(orientation);
  return {"eXIf", {exif.begin() + 6, exif.end()}};
}

// The PNG with chunks inserted before its image data and before its IEND.
std::vector<std::uint8_t> png_with(const std::vector<std::uint8_t>& plain, const std::vector<testing::PngChunk>& before,
                                   const std::vector<testing::PngChunk>& after) {
  const auto header_end = plain.begin() + 8 + 25;  // signature and IHDR
  const auto end = plain.end() - 12;               // IEND
  const auto inserted_before = png_chunk_bytes(before);
  const auto inserted_after = png_chunk_bytes(after);
  std::vector<std::uint8_t> bytes(plain.begin(), header_end);
  bytes.insert(bytes.end(), inserted_before.begin(), inserted_before.end());
  bytes.insert(bytes.end(), header_end, end);
  bytes.insert(bytes.end(), inserted_after.begin(), inserted_after.end());
  bytes.insert(bytes.end(), end, plain.end());
  return bytes;
}

TEST(MetadataFloods, APngKeepsItsFirstExifChunkWhereverItLies) {
  TempDir dir;
  const Raster8 pixels = testing::solid(24, 16, {10, 20, 30});
  testing::write_png(dir.path() / "plain.png", Image(pixels.clone()));
  const auto plain = testing::read_bytes(dir.path() / "plain.png");
  const testing::PngChunk unreadable{"eXIf", {'X', 'X', 0, 42}};
  struct Case {
    const char* name;
    std::vector<testing::PngChunk> before;
    std::vector<testing::PngChunk> after;
    Orientation orientation;
  };
  const Case cases[] = {
      {"none", {}, {}, Orientation::Normal},
      {"before", {exif_chunk(6)}, {}, Orientation::Rotate90},
      {"after", {}, {exif_chunk(6)}, Orientation::Rotate90},
      {"upright-before-turned-after", {exif_chunk(1)}, {exif_chunk(6)}, Orientation::Normal},
      {"two-after", {}, {exif_chunk(3), exif_chunk(6)}, Orientation::Rotate180},
      {"after-a-long-chunk", {}, {{"quIl", std::vector<std::uint8_t>(1 << 20)}, exif_chunk(8)}, Orientation::Rotate270},
      {"unreadable-first", {unreadable, exif_chunk(6)}, {}, Orientation::Normal},
  };
  for (const Case& c : cases) {
    std::int64_t peak = 0;
    const auto decoded = decode_bytes(dir, std::string(c.name) + ".png", png_with(plain, c.before, c.after), peak);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded->orientation, c.orientation) << c.name;
    expect_same_pixels(*decoded, pixels, c.name);
  }
}

TEST(MetadataFloods, APngReadsAtMost64KiBOfItsExif) {
  // An eXIf of 8 MiB, orientation 6 at its start and zeros after it, before or after the image.
  TempDir dir;
  const Raster8 pixels = testing::solid(24, 16, {10, 20, 30});
  testing::write_png(dir.path() / "plain.png", Image(pixels.clone()));
  const auto plain = testing::read_bytes(dir.path() / "plain.png");
  testing::PngChunk huge = exif_chunk(6);
  huge.data.resize(8 * kMiB);
  for (const bool before : {true, false}) {
    const std::string name = before ? "before.png" : "after.png";
    const auto bytes = before ? png_with(plain, {huge}, {}) : png_with(plain, {}, {huge});
    std::int64_t peak = 0;
    const auto decoded = decode_bytes(dir, name, bytes, peak);
    ASSERT_TRUE(decoded.has_value()) << name << ": " << decoded.error();
    EXPECT_EQ(decoded->orientation, Orientation::Rotate90) << name;
    EXPECT_LT(peak, kMiB) << name;
  }
}

// A stream over bytes in memory that counts the reads and seeks made of it.
struct CountedBytes {
  const std::vector<std::uint8_t>* bytes = nullptr;
  std::size_t at = 0;
  int reads = 0;
  int seeks = 0;

  static ssize_t read(void* cookie, char* out, std::size_t size) {
    auto* self = static_cast<CountedBytes*>(cookie);
    ++self->reads;
    const std::size_t n = std::min(size, self->bytes->size() - std::min(self->at, self->bytes->size()));
    std::copy_n(self->bytes->begin() + static_cast<std::ptrdiff_t>(self->at), n, out);
    self->at += n;
    return static_cast<ssize_t>(n);
  }
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto* self = static_cast<CountedBytes*>(cookie);
    ++self->seeks;
    const off64_t base = whence == SEEK_SET ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(self->at)
                                              : static_cast<off64_t>(self->bytes->size());
    if (base + *offset < 0) return -1;
    self->at = static_cast<std::size_t>(*offset = base + *offset);
    return 0;
  }
};

TEST(MetadataFloods, AWalkOverPngChunksAfterTheRowsReadsThroughABuffer) {
  // 300,000 empty chunks after the image data (3.6 MB), then an eXIf: read in blocks, not a
  // read or a seek per chunk.
  TempDir dir;
  const Raster8 pixels = testing::solid(24, 16, {10, 20, 30});
  testing::write_png(dir.path() / "plain.png", Image(pixels.clone()));
  std::vector<testing::PngChunk> after(300'000, testing::PngChunk{"quIl", {}});
  after.push_back(exif_chunk(6));
  const auto bytes = png_with(testing::read_bytes(dir.path() / "plain.png"), {}, after);
  CountedBytes counted{&bytes};
  std::FILE* file = fopencookie(&counted, "rb", {CountedBytes::read, nullptr, CountedBytes::seek, nullptr});
  ASSERT_NE(file, nullptr);
  MemoryBudget budget;
  const auto decoded = codecs::decode_png(file, budget);
  std::fclose(file);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->orientation, Orientation::Rotate90);
  // At most a read per 4 KiB of the file (this stream is read in blocks of its 8 KiB buffer).
  EXPECT_LT(counted.reads, static_cast<int>(bytes.size() / 4096));
  EXPECT_LT(counted.seeks, 10);
}

void put_le32_at(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The WebP with `count` empty JUNK chunks after its VP8X header and `tail` chunks at its end.
std::vector<std::uint8_t> with_junk(std::vector<std::uint8_t> webp, std::size_t count,
                                    const std::vector<std::uint8_t>& tail = {}) {
  const std::size_t after_vp8x = 12 + 8 + 10;
  std::vector<std::uint8_t> junk;
  junk.reserve(count * 8);
  for (std::size_t i = 0; i < count; ++i) junk.insert(junk.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
  webp.insert(webp.begin() + after_vp8x, junk.begin(), junk.end());
  webp.insert(webp.end(), tail.begin(), tail.end());
  put_le32_at(webp, 4, static_cast<std::uint32_t>(webp.size() - 8));
  return webp;
}

TEST(MetadataFloods, AWebpKeepsNoRecordOfItsChunks) {
  // 200,000 empty chunks (1.6 MB): the file is held whole, but no record of each chunk.
  TempDir dir;
  const Raster8 still = testing::solid(24, 16, {200, 100, 50, 255});
  testing::write_webp(dir.path() / "still.webp", still, testing::exif_with_orientation(6));
  std::vector<std::uint8_t> second_exif = {'E', 'X', 'I', 'F'};
  const auto exif3 = testing::exif_with_orientation(3);
  second_exif.insert(second_exif.end(), {static_cast<std::uint8_t>(exif3.size()), 0, 0, 0});
  second_exif.insert(second_exif.end(), exif3.begin(), exif3.end());
  if (exif3.size() % 2 != 0) second_exif.push_back(0);
  const Raster8 first = testing::solid(24, 16, {255, 0, 0, 255});
  std::vector<Raster8> frames;
  frames.push_back(first.clone());
  frames.push_back(testing::solid(24, 16, {0, 0, 255, 255}));
  testing::write_animated_webp(dir.path() / "animated.webp", frames);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const Raster8& pixels;
    Orientation orientation;
  };
  const Case cases[] = {
      {"still.webp", with_junk(testing::read_bytes(dir.path() / "still.webp"), 200'000, second_exif), still,
       Orientation::Rotate90},
      {"animated.webp", with_junk(testing::read_bytes(dir.path() / "animated.webp"), 200'000), first,
       Orientation::Normal},
  };
  for (const Case& c : cases) {
    std::int64_t peak = 0;
    const auto decoded = decode_bytes(dir, std::string("flood-") + c.name, c.bytes, peak);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded->orientation, c.orientation) << c.name;
    expect_same_pixels(*decoded, c.pixels, c.name);
    EXPECT_LT(peak, static_cast<std::int64_t>(c.bytes.size()) + kMiB) << c.name;
  }
}

// A TIFF built entry by entry: classic or BigTIFF, either byte order. Values that do not fit
// in their entry are stored after the header, in the order given; the directory comes last.
class TiffBuilder {
 public:
  TiffBuilder(bool big, bool little) : big_(big), little_(little) {
    bytes_ = {little ? std::uint8_t{'I'} : std::uint8_t{'M'}, little ? std::uint8_t{'I'} : std::uint8_t{'M'}};
    number(bytes_, big ? 43 : 42, 2);
    if (big) {
      number(bytes_, 8, 2);
      number(bytes_, 0, 2);
    }
    number(bytes_, 0, big ? 8 : 4);  // the directory's offset, set by bytes()
  }

  // Appends raw data, returning its offset.
  std::uint64_t data(const std::vector<std::uint8_t>& data) {
    const std::uint64_t at = bytes_.size();
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return at;
  }
  // Values of `width` bytes each, as the file stores them.
  std::vector<std::uint8_t> values(const std::vector<std::uint64_t>& values, unsigned width) const {
    std::vector<std::uint8_t> out;
    for (const std::uint64_t v : values) number(out, v, width);
    return out;
  }
  // An entry whose value bytes are stored in it when they fit, else after the header.
  void entry(std::uint16_t tag, std::uint16_t type, std::uint64_t count, std::vector<std::uint8_t> value) {
    const unsigned width = big_ ? 8 : 4;
    if (value.size() <= width) {
      value.resize(width, 0);
      entries_.push_back({tag, type, count, value});
      return;
    }
    entry_at(tag, type, count, data(value));
  }
  void entry_at(std::uint16_t tag, std::uint16_t type, std::uint64_t count, std::uint64_t offset) {
    std::vector<std::uint8_t> value;
    number(value, offset, big_ ? 8 : 4);
    entries_.push_back({tag, type, count, value});
  }
  void number_entry(std::uint16_t tag, std::uint64_t value) { entry(tag, 4, 1, values({value}, 4)); }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out = bytes_;
    if (out.size() % 2 != 0) out.push_back(0);
    std::vector<std::uint8_t> at;
    number(at, out.size(), big_ ? 8 : 4);
    std::copy(at.begin(), at.end(), out.begin() + (big_ ? 8 : 4));
    auto sorted = entries_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    number(out, sorted.size(), big_ ? 8 : 2);
    for (const Entry& e : sorted) {
      number(out, e.tag, 2);
      number(out, e.type, 2);
      number(out, e.count, big_ ? 8 : 4);
      out.insert(out.end(), e.value.begin(), e.value.end());
    }
    number(out, 0, big_ ? 8 : 4);
    return out;
  }

 private:
  struct Entry {
    std::uint16_t tag, type;
    std::uint64_t count;
    std::vector<std::uint8_t> value;
  };
  void number(std::vector<std::uint8_t>& out, std::uint64_t v, unsigned width) const {
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * (little_ ? i : width - 1 - i))));
  }

  bool big_;
  bool little_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Entry> entries_;
};

struct TiffLayout {
  const char* name;
  bool big;
  bool little;
};
constexpr TiffLayout kTiffLayouts[] = {
    {"classic-le", false, true}, {"classic-be", false, false}, {"big-le", true, true}, {"big-be", true, false}};

// A grey image of width x height, uncompressed, in one strip per `rows_per_strip` rows laid end
// to end, orientation 3.
TiffBuilder grey_tiff(const TiffLayout& layout, const Raster8& pixels, std::uint32_t rows_per_strip) {
  TiffBuilder tiff(layout.big, layout.little);
  const std::uint32_t width = pixels.width();
  const std::uint64_t first = tiff.data({pixels.samples().begin(), pixels.samples().end()});
  std::vector<std::uint64_t> offsets, counts;
  for (std::uint32_t y = 0; y < pixels.height(); y += rows_per_strip) {
    offsets.push_back(first + std::uint64_t{y} * width);
    counts.push_back(std::uint64_t{std::min(rows_per_strip, pixels.height() - y)} * width);
  }
  const auto strips = static_cast<std::uint64_t>(offsets.size());
  tiff.number_entry(256, width);
  tiff.number_entry(257, pixels.height());
  tiff.entry(258, 3, 1, tiff.values({8}, 2));
  tiff.entry(262, 3, 1, tiff.values({1}, 2));
  tiff.entry(274, 3, 1, tiff.values({3}, 2));
  tiff.number_entry(278, rows_per_strip);
  tiff.entry(273, 4, strips, tiff.values(offsets, 4));
  tiff.entry(279, 4, strips, tiff.values(counts, 4));
  return tiff;
}

Raster8 grey_ramp(std::uint32_t width, std::uint32_t height) {
  Raster8 pixels(width, height, 1);
  for (std::size_t i = 0; i < pixels.samples().size(); ++i) pixels.samples()[i] = static_cast<std::uint8_t>(i * 7);
  return pixels;
}

TEST(MetadataFloods, ATiffIsReadWithoutTheTagsDecodingDoesNotUse) {
  // A layered file keeps its layers and profiles in such tags; libtiff is never handed them.
  constexpr std::uint32_t kTag = 4 << 20;
  struct Tag {
    const char* name;
    std::uint16_t tag, type;
  };
  const Tag tags[] = {{"description", 270, 2}, {"xmp", 700, 1},           {"photoshop", 34377, 1},
                      {"icc", 34675, 7},       {"source-data", 37724, 7}, {"unknown", 40000, 7}};
  const Raster8 pixels = grey_ramp(64, 32);
  TempDir dir;
  for (const TiffLayout& layout : kTiffLayouts) {
    for (const Tag& tag : tags) {
      TiffBuilder tiff = grey_tiff(layout, pixels, 8);
      tiff.entry(tag.tag, tag.type, kTag, std::vector<std::uint8_t>(kTag, 0x5A));
      std::int64_t peak = 0;
      const std::string name = std::string(layout.name) + "-" + tag.name;
      const auto decoded = decode_bytes(dir, name + ".tif", tiff.bytes(), peak);
      ASSERT_TRUE(decoded.has_value()) << name << ": " << decoded.error();
      EXPECT_EQ(decoded->orientation, Orientation::Rotate180) << name;
      expect_same_pixels(*decoded, pixels, name);
      EXPECT_LT(peak, kMiB) << name;
    }
    // Every tag pointing at one run of bytes: nothing of it is read, so nothing to refuse.
    TiffBuilder shared = grey_tiff(layout, pixels, 8);
    const std::uint64_t run = shared.data(std::vector<std::uint8_t>(kTag, 0x5A));
    for (const Tag& tag : tags) shared.entry_at(tag.tag, tag.type, kTag, run);
    std::int64_t peak = 0;
    const auto decoded = decode_bytes(dir, std::string(layout.name) + "-shared.tif", shared.bytes(), peak);
    ASSERT_TRUE(decoded.has_value()) << layout.name << ": " << decoded.error();
    expect_same_pixels(*decoded, pixels, layout.name);
    EXPECT_LT(peak, kMiB) << layout.name;
  }
}

TEST(MetadataFloods, TiffStripArraysAreChargedAsLibtiffWidensThem) {
  // A 1-pixel-wide grey image of one-row strips, every strip the same byte: libtiff holds 8
  // bytes an entry of each array, and the stored array while it widens it.
  constexpr std::uint32_t kStrips = 100'000;
  struct Case {
    const char* name;
    bool big;
    std::uint16_t type;
    unsigned width;
  };
  const Case cases[] = {{"short", false, 3, 2}, {"long", false, 4, 4}, {"long8", true, 16, 8}};
  TempDir dir;
  for (const Case& c : cases) {
    TiffBuilder tiff(c.big, true);
    const std::uint64_t byte = tiff.data({0x80});
    tiff.number_entry(256, 1);
    tiff.number_entry(257, kStrips);
    tiff.entry(258, 3, 1, tiff.values({8}, 2));
    tiff.entry(262, 3, 1, tiff.values({1}, 2));
    tiff.number_entry(278, 1);
    tiff.entry(273, c.type, kStrips, tiff.values(std::vector<std::uint64_t>(kStrips, byte), c.width));
    tiff.entry(279, c.type, kStrips, tiff.values(std::vector<std::uint64_t>(kStrips, 1), c.width));
    const auto path = (dir.path() / (std::string(c.name) + ".tif")).string();
    testing::write_bytes(path, tiff.bytes());

    DecodePlan plan;
    MemoryBudget budget(kMaxDecodeBytes, [&](const DecodePlan& admitted) {
      plan = admitted;
      return std::optional<std::string>();
    });
    std::expected<DecodedImage, std::string> decoded = std::unexpected(std::string());
    const std::int64_t peak = peak_growth([&] { decoded = decode_image_file(path, {}, budget); });
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    const Raster8 rgba = to_rgba8(decoded->image);
    EXPECT_TRUE(std::all_of(rgba.samples().begin(), rgba.samples().end(), [](std::uint8_t v) { return v == 0x80 || v == 0xFF; }))
        << c.name;
    EXPECT_GE(static_cast<std::int64_t>(plan.pixel_bytes + plan.working_bytes), peak) << c.name;
    EXPECT_GE(plan.working_bytes, std::uint64_t{16} * kStrips) << c.name;
  }
}

TEST(MetadataFloods, TiffBlocksSharingBytesAreRefusedFromTheHeader) {
  const Raster8 pixels = grey_ramp(64, 64);
  TempDir dir;
  for (const TiffLayout& layout : kTiffLayouts) {
    // Strips and tiles each in bytes of their own decode, and so does a single strip without
    // byte counts (libtiff works them out).
    TiffBuilder strips = grey_tiff(layout, pixels, 1);
    TiffBuilder no_counts(layout.big, layout.little);
    const std::uint64_t at = no_counts.data({pixels.samples().begin(), pixels.samples().end()});
    no_counts.number_entry(256, 64);
    no_counts.number_entry(257, 64);
    no_counts.entry(258, 3, 1, no_counts.values({8}, 2));
    no_counts.entry(262, 3, 1, no_counts.values({1}, 2));
    no_counts.number_entry(273, at);
    const auto tiled = [&](bool shared) {
      TiffBuilder tiff(layout.big, layout.little);
      std::vector<std::uint64_t> offsets, counts;
      for (std::uint32_t ty = 0; ty < 64; ty += 16) {
        for (std::uint32_t tx = 0; tx < 64; tx += 16) {
          std::vector<std::uint8_t> tile;
          for (std::uint32_t y = 0; y < 16; ++y) {
            const auto row = pixels.samples().begin() + (ty + y) * 64 + tx;
            tile.insert(tile.end(), row, row + 16);
          }
          offsets.push_back(shared && !offsets.empty() ? offsets.front() : tiff.data(tile));
          counts.push_back(tile.size());
        }
      }
      tiff.number_entry(256, 64);
      tiff.number_entry(257, 64);
      tiff.entry(258, 3, 1, tiff.values({8}, 2));
      tiff.entry(262, 3, 1, tiff.values({1}, 2));
      tiff.number_entry(322, 16);
      tiff.number_entry(323, 16);
      tiff.entry(324, 4, offsets.size(), tiff.values(offsets, 4));
      tiff.entry(325, 4, counts.size(), tiff.values(counts, 4));
      return tiff;
    };
    for (const auto& [name, bytes] : {std::pair{"strips", strips.bytes()}, std::pair{"tiles", tiled(false).bytes()},
                                      std::pair{"no-counts", no_counts.bytes()}}) {
      std::int64_t peak = 0;
      const std::string label = std::string(layout.name) + "-" + name;
      const auto decoded = decode_bytes(dir, label + ".tif", bytes, peak);
      ASSERT_TRUE(decoded.has_value()) << label << ": " << decoded.error();
      expect_same_pixels(*decoded, pixels, label);
    }

    // 64 one-row strips, or 16 tiles, all at one run.
    TiffBuilder one_run(layout.big, layout.little);
    const std::uint64_t run = one_run.data(std::vector<std::uint8_t>(64, 1));
    one_run.number_entry(256, 64);
    one_run.number_entry(257, 64);
    one_run.entry(258, 3, 1, one_run.values({8}, 2));
    one_run.entry(262, 3, 1, one_run.values({1}, 2));
    one_run.number_entry(278, 1);
    one_run.entry(273, 4, 64, one_run.values(std::vector<std::uint64_t>(64, run), 4));
    one_run.entry(279, 4, 64, one_run.values(std::vector<std::uint64_t>(64, 64), 4));
    // And a directory read from within the header, which could not be handed over filtered.
    std::vector<std::uint8_t> in_header = strips.bytes();
    const std::ptrdiff_t field = layout.big ? 8 : 4;
    const std::ptrdiff_t field_end = layout.big ? 16 : 8;
    std::fill(in_header.begin() + field, in_header.begin() + field_end, 0);
    in_header[static_cast<std::size_t>(layout.little ? field : field_end - 1)] = 2;
    for (const auto& [name, bytes, error] :
         {std::tuple{"strips-one-run", one_run.bytes(), "hold more data than the file"},
          std::tuple{"tiles-one-run", tiled(true).bytes(), "hold more data than the file"},
          std::tuple{"directory-in-header", in_header, "overlaps the header"}}) {
      std::int64_t peak = 0;
      const std::string label = std::string(layout.name) + "-" + name;
      const auto decoded = decode_bytes(dir, label + ".tif", bytes, peak);
      ASSERT_FALSE(decoded.has_value()) << label;
      EXPECT_NE(decoded.error().find(error), std::string::npos) << label << ": " << decoded.error();
    }
  }
}

// JPEG streams in TIFF strips: libtiff decodes each with libjpeg, which keeps a progressive
// strip's coefficients whole (128 bytes a block) and passes over its blocks once per scan.

// A TIFF of one strip holding `jpeg` (compression 7): grey, or CMYK (separated, 4 samples).
std::vector<std::uint8_t> tiff_of_jpeg_strip(std::uint32_t width, std::uint32_t height, bool cmyk,
                                             const std::vector<std::uint8_t>& jpeg) {
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  const std::vector<Entry> tags = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},
                                   {259, 3, 1, 7},     {262, 3, 1, cmyk ? 5U : 1U},
                                   {273, 4, 1, 8 + 2 + 12 * 9 + 4}, {277, 3, 1, cmyk ? 4U : 1U},
                                   {278, 4, 1, height}, {279, 4, 1, static_cast<std::uint32_t>(jpeg.size())}};
  std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  le(static_cast<std::uint32_t>(tags.size()), 2);
  for (const Entry& e : tags) {
    le(e.tag, 2);
    le(e.type, 2);
    le(e.count, 4);
    le(e.value, 4);
  }
  le(0, 4);
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  return out;
}

Raster8 noise(std::uint32_t width, std::uint32_t height, std::uint8_t channels) {
  Raster8 raster(width, height, channels);
  std::uint32_t state = 12345;
  for (std::uint8_t& sample : raster.samples()) sample = static_cast<std::uint8_t>((state = state * 1103515245U + 12345U) >> 24U);
  return raster;
}

TEST(JpegScanWork, AProgressiveJpegTiffStripIsChargedWhatLibjpegHolds) {
  // Standard progressive scripts in one strip: the decode's heap peak stays within what its plan
  // charges (pixels and working memory), the strip's whole coefficient arrays included.
  struct Case {
    const char* name;
    bool cmyk;
    std::uint32_t side;
  };
  const Case cases[] = {{"grey.tif", false, 2048}, {"cmyk.tif", true, 1024}};
  TempDir dir;
  for (const Case& c : cases) {
    const auto jpeg_path = dir.path() / "strip.jpg";
    if (c.cmyk) {
      testing::write_cmyk_jpeg(jpeg_path, noise(c.side, c.side, 3), testing::ProgressiveJpeg{});
    } else {
      testing::write_progressive_jpeg(jpeg_path, noise(c.side, c.side, 1));
    }
    const auto path = (dir.path() / c.name).string();
    testing::write_bytes(path, tiff_of_jpeg_strip(c.side, c.side, c.cmyk, testing::read_bytes(jpeg_path)));
    DecodePlan plan;
    MemoryBudget budget(kMaxDecodeBytes, [&](const DecodePlan& p) -> std::optional<std::string> {
      plan = p;
      return std::nullopt;
    });
    std::expected<DecodedImage, std::string> decoded = std::unexpected(std::string());
    const std::int64_t peak = peak_growth([&] { decoded = decode_image_file(path, {}, budget); });
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded->image.width(), c.side) << c.name;
    const std::uint64_t charged = plan.pixel_bytes + plan.working_bytes;
    EXPECT_GE(static_cast<std::int64_t>(charged), peak) << c.name << ": charged " << charged;
  }
}

TEST(JpegScanWork, ScansOverTheWorkLimitAreRefusedBeforeDecoding) {
  // 13 scans over a 2048 x 2048 grey image, each covering every block: 13 passes, one more than
  // the limit, far under 100 scans. Refused from the markers, as a .jpg and as a TIFF strip,
  // before libjpeg allocates its 8 MiB of coefficients or the 4 MiB of pixels; 12 passes decode.
  TempDir dir;
  for (const int scans : {12, 13}) {
    const auto jpeg_path = dir.path() / ("scans-" + std::to_string(scans) + ".jpg");
    testing::write_progressive_jpeg(jpeg_path, noise(2048, 2048, 1), {.scans = scans});
    const auto tiff_path = dir.path() / ("scans-" + std::to_string(scans) + ".tif");
    testing::write_bytes(tiff_path, tiff_of_jpeg_strip(2048, 2048, false, testing::read_bytes(jpeg_path)));
    for (const auto& path : {jpeg_path, tiff_path}) {
      const std::string label = path.filename().string();
      std::expected<DecodedImage, std::string> decoded = std::unexpected(std::string());
      const std::int64_t peak = peak_growth([&] { decoded = decode_image_file(path.string()); });
      if (scans == 12) {
        EXPECT_TRUE(decoded.has_value()) << label << ": " << decoded.error();
        continue;
      }
      ASSERT_FALSE(decoded.has_value()) << label;
      EXPECT_NE(decoded.error().find("the JPEG's scans pass over its image more than 12 times"), std::string::npos)
          << label << ": " << decoded.error();
      EXPECT_LT(peak, kMiB) << label;
    }
  }
}

}  // namespace
}  // namespace quillmere::imaging
