// WebP decoding with libwebp: a still image directly, an animation's first frame through the
// animation decoder (its full canvas).
#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "imaging/codecs.hpp"
#include "imaging/file_size.hpp"
#include "imaging/webp_chunks.hpp"

namespace quillmere::imaging::codecs {
namespace {

// Maps libwebp's status codes to display text. VP8_STATUS_OK and any code not listed fall through
// to the generic failure text.
std::string status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "WebP: out of memory";
    case VP8_STATUS_INVALID_PARAM: return "WebP: invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "WebP: invalid or corrupt bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP: unsupported feature";
    case VP8_STATUS_SUSPENDED: return "WebP: decoding suspended";
    case VP8_STATUS_USER_ABORT: return "WebP: decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP: truncated data";
    case VP8_STATUS_OK: break;
  }
  return "WebP: decoding failed";
}

// The whole file, of `size` bytes as far as is known.
std::expected<std::vector<std::uint8_t>, std::string> read_all(std::FILE* file, std::uint64_t size) {
  std::vector<std::uint8_t> bytes;
  // A size of 0 (unknown) reserves nothing, and the vector grows as chunks arrive. The size only
  // shapes the reservation, because reading runs to the end regardless.
  bytes.reserve(static_cast<std::size_t>(size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A short read means end of file or an error, told apart just below. Example: a 100 000-byte
    // file reads 65 536 bytes, then 34 464, and stops.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file) != 0) return std::unexpected(std::string("read error"));
  return bytes;
}

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const noexcept { WebPAnimDecoderDelete(decoder); }
};

std::expected<Image, std::string> first_frame(const WebPData& data, std::uint32_t width, std::uint32_t height) {
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) return std::unexpected(std::string("WebP: library version mismatch"));
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  // The unique_ptr deletes the decoder on every return, after the canvas has been copied out.
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return std::unexpected(std::string("WebP: invalid or corrupt animation"));
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  // The canvas belongs to the decoder and holds the first frame at full canvas size, so it is
  // copied before the decoder is deleted.
  if (WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0 || canvas == nullptr) {
    return std::unexpected(std::string("WebP: invalid or corrupt animation frame"));
  }
  Raster8 raster(width, height, 4);
  std::memcpy(raster.samples().data(), canvas, raster.sample_count());
  return Image(std::move(raster));
}

// Pixel bytes libwebp holds while decoding besides the output: a lossless image is decoded
// through a 32-bit ARGB buffer; the animation decoder keeps two canvases; a lossy image with
// alpha keeps its alpha plane.
std::uint64_t working_bytes_per_pixel(const WebPBitstreamFeatures& features) noexcept {
  // Example: a 1000 x 1000 animation adds 8 000 000 bytes to the working estimate, and the format
  // value 2 adds 4 000 000. Any other still image adds 1 000 000 with alpha and 0 without.
  if (features.has_animation != 0) return 8;
  if (features.format == 2) return 4;
  return features.has_alpha != 0 ? 1 : 0;
}

}  // namespace

DecodeResult decode_webp(std::FILE* file, MemoryBudget& budget) {
  // The whole file is held while decoding.
  const std::uint64_t held = file_size(file);
  // The file's size is admitted before the file is read into memory.
  if (auto too_large = budget.admit_file(held)) return std::unexpected(*too_large);
  auto bytes = read_all(file, held);
  if (!bytes) return std::unexpected(bytes.error());
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes->data(), bytes->size(), &features);
  if (status != VP8_STATUS_OK) return std::unexpected(status_text(status));
  // libwebp reports sizes as int, so non-positive ones are rejected before the unsigned casts.
  if (features.width <= 0 || features.height <= 0) return std::unexpected(std::string("WebP: invalid size"));
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  // An animation always gets four channels, as first_frame decodes RGBA.
  const std::uint8_t channels = (features.has_alpha != 0 || features.has_animation != 0) ? 4 : 3;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // The output is pixels x channels bytes, and the working total adds the held file. Example: a
  // 2000 x 1500 lossy RGB image without alpha gives 9 000 000 output bytes, and its working total
  // is just the file size.
  if (auto too_large =
          budget.admit({width, height, channels, pixels * channels, held + pixels * working_bytes_per_pixel(features)})) {
    return std::unexpected(*too_large);
  }

  // The orientation is read from the full buffer, before the animation branch trims it.
  const Orientation orientation = orientation_from_exif(webp_exif(*bytes));
  if (features.has_animation != 0) {
    // The animation decoder's demuxer keeps a record of every chunk and frame: it is given only
    // those of the first frame.
    webp_keep_first_frame(*bytes);
    auto image = first_frame({bytes->data(), bytes->size()}, width, height);
    if (!image) return std::unexpected(image.error());
    return DecodedImage{std::move(*image), orientation};
  }

  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return std::unexpected(std::string("WebP: library version mismatch"));
  Raster8 raster(width, height, channels);
  config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
  // The decoder writes straight into the raster, using its row stride and total size, so no second
  // copy is made.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = raster.samples().data();
  config.output.u.RGBA.stride = static_cast<int>(raster.row_samples());
  config.output.u.RGBA.size = raster.sample_count();
  const VP8StatusCode decoded = WebPDecode(bytes->data(), bytes->size(), &config);
  // With external memory set, libwebp frees none of the raster here. Freeing before the status
  // check covers success and failure alike.
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) return std::unexpected(status_text(decoded));
  return DecodedImage{Image(std::move(raster)), orientation};
}

}  // namespace quillmere::imaging::codecs
