// TIFF decoding with libtiff, first directory only. 8- and 16-bit grey and RGB images (with
// or without one alpha sample, interleaved) are read as stored; every other layout (palette,
// CMYK, YCbCr, bilevel, separate planes, ...) goes through libtiff's RGBA conversion as 8-bit.
// Errors are collected by a per-file handler, never printed.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "core/saturating.hpp"
#include "imaging/codecs.hpp"
#include "imaging/file_size.hpp"
#include "imaging/tiff_first_directory.hpp"
#include "imaging/tiff_jpeg_strips.hpp"
#include "imaging/tiff_rgba_blocks.hpp"

namespace quillmere::imaging::codecs {
namespace {

// libtiff reports recoverable problems through its error handler too; the message that goes
// with a failure is the last one before it.
struct Messages {
  std::string last_error;
};

int on_error(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<Messages*>(user_data);
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  messages->last_error = (module != nullptr && *module != '\0') ? std::string(module) + ": " + text : text;
  return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Client procedures over a stdio stream that stays owned by the caller. Reads see the file with
// its first directory replaced by the directory of the entries decoding uses.
struct Source {
  std::FILE* file;
  const TiffFirstDirectory* directory;
};
Source& source(thandle_t handle) { return *static_cast<Source*>(handle); }
tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
  const Source& from = source(handle);
  const std::vector<std::uint8_t>& kept = from.directory->kept;
  const off_t start = kept.empty() ? 0 : ftello(from.file);
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), from.file);
  if (start >= 0 && !kept.empty()) {
    const std::uint64_t begin = std::max<std::uint64_t>(static_cast<std::uint64_t>(start), from.directory->at);
    const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(start) + got, from.directory->at + kept.size());
    if (begin < end) {
      std::memcpy(static_cast<std::uint8_t*>(buffer) + (begin - static_cast<std::uint64_t>(start)),
                  kept.data() + (begin - from.directory->at), end - begin);
    }
  }
  return static_cast<tmsize_t>(got);
}
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return 0; }
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  std::FILE* file = source(handle).file;
  if (fseeko(file, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(file));
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<toff_t>(file_size(source(handle).file)); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const noexcept { TIFFOpenOptionsFree(options); }
};
struct TiffDeleter {
  void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};

std::unexpected<std::string> failure(const Messages& messages, const char* fallback) {
  return std::unexpected(messages.last_error.empty() ? std::string(fallback) : messages.last_error);
}

template <typename T>
void unpremultiply(Raster<T>& raster) {
  constexpr std::uint32_t kMax = std::numeric_limits<T>::max();
  const std::uint8_t channels = raster.channels();
  const std::size_t pixels = std::size_t{raster.width()} * raster.height();
  T* p = raster.samples().data();
  for (std::size_t i = 0; i < pixels; ++i, p += channels) {
    const std::uint32_t alpha = p[channels - 1];
    if (alpha == 0 || alpha == kMax) continue;
    for (int c = 0; c + 1 < channels; ++c) {
      const std::uint32_t value = (p[c] * kMax + alpha / 2) / alpha;
      p[c] = static_cast<T>(std::min(value, kMax));
    }
  }
}

// Interleaved 8/16-bit grey or RGB, read strip by strip or tile by tile.
template <typename T>
std::expected<Image, std::string> read_direct(TIFF* tiff, const Messages& messages, std::uint32_t width,
                                              std::uint32_t height, std::uint8_t channels, bool associated) {
  Raster<T> raster(width, height, channels);
  const std::size_t pixel_bytes = sizeof(T) * channels;
  std::vector<std::uint8_t> buffer;
  auto* out = reinterpret_cast<std::uint8_t*>(raster.samples().data());
  const std::size_t out_stride = raster.row_samples() * sizeof(T);
  if (TIFFIsTiled(tiff) != 0) {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tile_height);
    if (tile_width == 0 || tile_height == 0) return std::unexpected(std::string("TIFF: invalid tile size"));
    buffer.resize(static_cast<std::size_t>(TIFFTileSize(tiff)));
    const std::size_t tile_stride = std::size_t{tile_width} * pixel_bytes;
    if (buffer.size() < tile_stride * tile_height) return std::unexpected(std::string("TIFF: invalid tile size"));
    for (std::uint32_t ty = 0; ty < height; ty += tile_height) {
      for (std::uint32_t tx = 0; tx < width; tx += tile_width) {
        if (TIFFReadTile(tiff, buffer.data(), tx, ty, 0, 0) < 0) return failure(messages, "TIFF: cannot read tile");
        const std::uint32_t rows = std::min(tile_height, height - ty);
        const std::size_t bytes = std::size_t{std::min(tile_width, width - tx)} * pixel_bytes;
        for (std::uint32_t r = 0; r < rows; ++r) {
          std::memcpy(out + (ty + r) * out_stride + tx * pixel_bytes, buffer.data() + r * tile_stride, bytes);
        }
      }
    }
  } else {
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    rows_per_strip = std::clamp<std::uint32_t>(rows_per_strip, 1, height);
    const tstrip_t strips = TIFFNumberOfStrips(tiff);
    for (tstrip_t strip = 0; strip < strips; ++strip) {
      const std::uint64_t first = std::uint64_t{strip} * rows_per_strip;
      if (first >= height) break;
      const std::size_t rows = std::min<std::uint64_t>(rows_per_strip, height - first);
      const std::size_t want = rows * out_stride;
      const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, out + first * out_stride, static_cast<tmsize_t>(want));
      if (got < 0 || static_cast<std::size_t>(got) < want) return failure(messages, "TIFF: cannot read strip");
    }
  }
  if (associated) unpremultiply(raster);
  return Image(std::move(raster));
}

// The conversion's state, begun on a file and ended with it.
struct Conversion {
  TIFFRGBAImage image{};
  bool begun = false;
  Conversion() = default;
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() {
    if (begun) TIFFRGBAImageEnd(&image);
  }
};

// Any other layout through libtiff's RGBA conversion, each strip or tile decoded once, in stored
// order. `besides` is what libtiff holds besides the conversion's blocks: the directory, the raw
// (compressed) block it reads and libjpeg's memory for a JPEG block.
std::expected<Image, std::string> read_converted(TIFF* tiff, const Messages& messages, std::uint32_t width,
                                                 std::uint32_t height, std::uint64_t besides,
                                                 const MemoryBudget& budget) {
  char reason[1024] = {};
  if (TIFFRGBAImageOK(tiff, reason) == 0) return std::unexpected(std::string("TIFF: ") + reason);
  Conversion conversion;
  conversion.begun = TIFFRGBAImageBegin(&conversion.image, tiff, 1, reason) != 0;
  if (!conversion.begun) return std::unexpected(std::string("TIFF: ") + reason);
  auto blocks = TiffRgbaBlocks::of(tiff, conversion.image);
  if (!blocks) return std::unexpected(blocks.error());
  const bool has_alpha = conversion.image.alpha != 0;
  const std::uint8_t channels = has_alpha ? 4 : 3;
  if (auto too_large = budget.admit({width, height, channels, std::uint64_t{width} * height * channels,
                                     saturating_add(besides, blocks->working_bytes())})) {
    return std::unexpected(*too_large);
  }
  Raster8 raster(width, height, channels);
  const bool ok = blocks->convert(conversion.image, [&](std::uint32_t x, std::uint32_t y, std::uint32_t cols,
                                                       std::uint32_t rows, const std::uint32_t* packed) {
    for (std::uint32_t r = 0; r < rows; ++r) {
      std::uint8_t* out = raster.pixel(x, y + r);
      for (std::uint32_t c = 0; c < cols; ++c) {
        const std::uint32_t value = *packed++;
        *out++ = static_cast<std::uint8_t>(TIFFGetR(value));
        *out++ = static_cast<std::uint8_t>(TIFFGetG(value));
        *out++ = static_cast<std::uint8_t>(TIFFGetB(value));
        if (has_alpha) *out++ = static_cast<std::uint8_t>(TIFFGetA(value));
      }
    }
  });
  if (!ok) return failure(messages, "TIFF: cannot read image");
  // The conversion stores colour premultiplied by alpha.
  if (has_alpha) unpremultiply(raster);
  return Image(std::move(raster));
}

// A decoded strip or tile as libtiff sizes it (0 when the header gives no sensible size).
std::uint64_t block_bytes(TIFF* tiff) {
  const tmsize_t size = TIFFIsTiled(tiff) != 0 ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// What libtiff holds of the raw (compressed) strip or tile it reads before decoding it, no larger
// than the file or the decoded block, as it grows its buffer while reading.
std::uint64_t raw_block_bytes(TIFF* tiff, std::FILE* file) {
  const std::uint64_t raw = std::min(block_bytes(tiff), file_size(file));
  return tiff_read_growth_bytes(raw, raw);
}

// Strips or tiles: what libtiff holds one entry of its arrays for.
std::uint64_t blocks(TIFF* tiff) {
  return TIFFIsTiled(tiff) != 0 ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
}

// The largest decoded size the directory's image could have, within the limit: read as stored,
// 2 bytes a sample at most; converted, 4 bytes a pixel.
std::uint64_t most_decoded_bytes(const TiffFirstDirectory& directory, std::uint64_t limit) {
  const std::uint64_t pixel_bytes = std::max<std::uint64_t>(4, 2 * std::min<std::uint64_t>(directory.samples, 0xFFFF));
  std::uint64_t bytes = 0;
  if (directory.width == 0 || directory.height == 0 || __builtin_mul_overflow(directory.width, directory.height, &bytes) ||
      __builtin_mul_overflow(bytes, pixel_bytes, &bytes)) {
    return limit;
  }
  return std::min(bytes, limit);
}

}  // namespace

DecodeResult decode_tiff(std::FILE* file, const std::string& name, MemoryBudget& budget) {
  // libtiff is handed only the directory entries decoding uses; what it holds of them, the
  // arrays of strips or tiles widened and the tables, is working memory. Before it reads them,
  // their most is held against the most working memory the image's size could be allowed.
  const auto directory = read_tiff_first_directory(file);
  if (!directory) return std::unexpected(directory.error());
  const std::uint64_t opening = saturating_add(directory->tag_bytes, tiff_strile_array_bytes(*directory, 0));
  const std::uint64_t allowed = working_limit(most_decoded_bytes(*directory, budget.limit()));
  if (opening > allowed) {
    return std::unexpected("TIFF: reading the first directory would hold " + std::to_string(opening) +
                           " bytes, above the limit of " + std::to_string(allowed) +
                           " bytes of working memory its image allows");
  }
  Messages messages;
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return std::unexpected(std::string("out of memory"));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, nullptr);
  // Before the header is known: the largest working memory any admitted image may take.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(working_limit(budget.limit())));
  Source source{file, &*directory};
  std::unique_ptr<TIFF, TiffDeleter> tiff(TIFFClientOpenExt(name.c_str(), "rm", &source, read_proc, write_proc,
                                                            seek_proc, close_proc, size_proc, map_proc,
                                                            unmap_proc, options.get()));
  if (!tiff) return failure(messages, "TIFF: cannot open");

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples = 1;
  std::uint16_t bits = 1;
  std::uint16_t photometric = 0;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t format = SAMPLEFORMAT_UINT;
  std::uint16_t orientation_tag = ORIENTATION_TOPLEFT;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation_tag);
  if (TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) == 0) {
    return std::unexpected(std::string("TIFF: missing photometric interpretation"));
  }
  if (width == 0 || height == 0) return std::unexpected(std::string("TIFF: invalid image size"));

  std::uint16_t extra_count = 0;
  std::uint16_t* extra_types = nullptr;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra_types);
  const std::uint16_t colour_samples = photometric == PHOTOMETRIC_RGB ? 3 : 1;
  const bool direct = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_RGB) &&
                      (bits == 8 || bits == 16) && planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT &&
                      (samples == colour_samples || (samples == colour_samples + 1 && extra_count == 1));
  const Orientation orientation = orientation_from_tag(orientation_tag);
  // What libjpeg holds while it decodes a JPEG strip or tile, besides libtiff's buffers.
  const auto jpeg_working = tiff_jpeg_working_bytes(tiff.get(), file);
  if (!jpeg_working) return std::unexpected(jpeg_working.error());

  // libtiff holds the directory while the image is read, besides its blocks.
  const std::uint64_t held = saturating_add(directory->tag_bytes, tiff_strile_array_bytes(*directory, blocks(tiff.get())));
  std::expected<Image, std::string> image;
  if (direct) {
    const auto channels = static_cast<std::uint8_t>(samples);
    const std::uint64_t bytes_per_pixel = std::uint64_t{channels} * (bits / 8U);
    // Strips are decoded straight into the pixels; a tile goes through a buffer of its own.
    const std::uint64_t working = saturating_add(
        held, raw_block_bytes(tiff.get(), file) + (TIFFIsTiled(tiff.get()) != 0 ? block_bytes(tiff.get()) : 0) +
                  *jpeg_working);
    if (auto too_large = budget.admit(
            {width, height, bytes_per_pixel, std::uint64_t{width} * height * bytes_per_pixel, working})) {
      return std::unexpected(*too_large);
    }
    const bool associated = samples > colour_samples && extra_types != nullptr && extra_types[0] == EXTRASAMPLE_ASSOCALPHA;
    image = bits == 16 ? read_direct<std::uint16_t>(tiff.get(), messages, width, height, channels, associated)
                       : read_direct<std::uint8_t>(tiff.get(), messages, width, height, channels, associated);
  } else {
    image = read_converted(tiff.get(), messages, width, height,
                           saturating_add(held, raw_block_bytes(tiff.get(), file) + *jpeg_working), budget);
  }
  if (!image) return std::unexpected(image.error());
  return DecodedImage{std::move(*image), orientation};
}

}  // namespace quillmere::imaging::codecs
