// Image bombs: small files whose headers claim huge images, and ordinary images under floods of
// metadata. Each bomb must fail from the header, each flood decode keeping only what it reads,
// and the heap must stay small on the way (counted by the sanitizer's allocation hooks, so
// untouched reservations count too).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <expected>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/records/watermark_preset.hpp"
#include "fixture_images.hpp"
#include "plain_preset.hpp"
#include "imaging/codecs.hpp"
#include "imaging/decode.hpp"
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
