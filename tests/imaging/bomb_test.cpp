// Image bombs: small files whose headers claim huge images, and ordinary images under floods of
// metadata. Each bomb must fail from the header, each flood decode keeping only what it reads,
// and the heap must stay small on the way (counted by the sanitizer's allocation hooks, so
// untouched reservations count too).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <expected>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/records/watermark_preset.hpp"
#include "fixture_images.hpp"
#include "plain_preset.hpp"
#include "imaging/decode.hpp"
#include "imaging/photo_pipeline.hpp"
#include "imaging/resample.hpp"
#include "support/temp_dir.hpp"

#include <tiffio.h>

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
    const auto planned = static_cast<std::int64_t>(plan.pixel_bytes + plan.working_bytes + plan.metadata_bytes);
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

// A 16 x 8 grey TIFF, orientation 3, whose first directory also has `count` unknown tags of
// `size` bytes each: all at one offset (`shared`), or each at its own.
std::vector<std::uint8_t> tiff_with_tags(std::size_t count, std::uint32_t size, bool shared) {
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  const std::uint32_t pixel_bytes = 16 * 8;
  const auto entries = static_cast<std::uint32_t>(10 + count);
  const std::uint32_t pixels_at = 8 + 2 + 12 * entries + 4;
  const std::uint32_t data_at = pixels_at + pixel_bytes;
  std::vector<Entry> tags = {{256, 3, 1, 16}, {257, 3, 1, 8},  {258, 3, 1, 8},         {259, 3, 1, 1},
                             {262, 3, 1, 1},  {273, 4, 1, pixels_at}, {274, 3, 1, 3}, {277, 3, 1, 1},
                             {278, 3, 1, 8},  {279, 4, 1, pixel_bytes}};
  for (std::size_t i = 0; i < count; ++i) {
    tags.push_back({static_cast<std::uint16_t>(40000 + i), 7, size,
                    data_at + (shared ? 0 : static_cast<std::uint32_t>(i) * size)});
  }
  std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  le(entries, 2);
  for (const Entry& e : tags) {
    le(e.tag, 2);
    le(e.type, 2);
    le(e.count, 4);
    le(e.value, 4);
  }
  le(0, 4);
  for (std::uint32_t i = 0; i < pixel_bytes; ++i) out.push_back(static_cast<std::uint8_t>(i * 2));
  out.resize(out.size() + std::size_t{size} * (shared ? 1 : count), 0x5A);
  return out;
}

TEST(MetadataFloods, TiffTagsHoldingMoreThanTheFileAreRefused) {
  // 200 tags of 64 KiB at one offset: a file of 64 KiB that libtiff would read into 12.5 MiB.
  TempDir dir;
  std::int64_t peak = 0;
  const auto shared = decode_bytes(dir, "shared.tif", tiff_with_tags(200, 65536, true), peak);
  ASSERT_FALSE(shared.has_value());
  EXPECT_NE(shared.error().find("hold more data than the file"), std::string::npos) << shared.error();
  EXPECT_LT(peak, 2 * kMiB);

  // Tags stored each in its own bytes are read, even when they hold far more than the pixels'
  // working memory (20 MiB of tags on 128 pixels, as a layered file carries), and so is a file
  // with a tag whose value runs past its end (libtiff passes over that tag): the image and its
  // orientation.
  auto past_end = tiff_with_tags(1, 16, true);
  put_le32_at(past_end, 8 + 2 + 12 * 10 + 4, 100'000'000);  // the count of the last entry
  Raster8 want(16, 8, 1);
  for (std::uint32_t i = 0; i < 16 * 8; ++i) want.samples()[i] = static_cast<std::uint8_t>(i * 2);
  for (const auto& [name, bytes] : {std::pair{"own.tif", tiff_with_tags(20, 1 << 20, false)}, std::pair{"past-end.tif", past_end}}) {
    const auto decoded = decode_bytes(dir, name, bytes, peak);
    ASSERT_TRUE(decoded.has_value()) << name << ": " << decoded.error();
    EXPECT_EQ(decoded->orientation, Orientation::Rotate180) << name;
    expect_same_pixels(*decoded, want, name);
  }
}

}  // namespace
}  // namespace quillmere::imaging
