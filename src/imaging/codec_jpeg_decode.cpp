// JPEG decoding with libjpeg-turbo; errors arrive by longjmp (see jpeg_errors.hpp).
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/codecs.hpp"
#include "imaging/jpeg_errors.hpp"
#include "imaging/decode_reduction.hpp"
#include "imaging/jpeg_exif_segment.hpp"
#include "imaging/jpeg_scan_count.hpp"

namespace quillmere::imaging::codecs {
namespace {

using jpeg::ErrorState;
using jpeg::guarded;

// Warnings that mean the data is damaged: decoding on would give a partly grey image.
bool is_damage(int code) noexcept {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void on_message(j_common_ptr info, int level) {
  if (level < 0 && is_damage(info->err->msg_code)) jpeg::fail(info);
}

// Every scan of a multi-scan file is a pass over all of its components' blocks, so a file of
// thousands of tiny scans takes minutes to decode. The most scans a real encoder writes: 10
// for libjpeg's standard colour script, 2 + 4 per component for its other scripts (18 for
// CMYK), a few for other encoders; cjpeg and jpegtran refuse a custom script of more than 100.
// A file is refused from a count of its markers, before its first scan is decoded.
constexpr std::uint32_t kMaxScans = 100;
constexpr const char* kTooManyScans = "the JPEG has more than 100 scans, more than any encoder writes";

struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorState errors;
  bool created = false;

  Decompressor() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg::fail;
    errors.manager.emit_message = on_message;
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&info);
  }

  std::unexpected<std::string> failure() const { return std::unexpected(std::string(errors.message)); }
};

// The whole-image coefficient arrays of a multi-scan decode: one 64-coefficient block per
// 8 x 8 samples of each component, its block counts rounded up to whole MCUs as libjpeg
// allocates them. Valid once the header is read.
std::uint64_t coefficient_bytes(const jpeg_decompress_struct& info) noexcept {
  std::uint64_t total = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const auto round_up = [](std::uint64_t n, std::uint64_t step) { return (n + step - 1) / step * step; };
    const std::uint64_t columns = round_up(component.width_in_blocks, static_cast<std::uint64_t>(component.h_samp_factor));
    const std::uint64_t rows = round_up(component.height_in_blocks, static_cast<std::uint64_t>(component.v_samp_factor));
    total += columns * rows * sizeof(JBLOCK);
  }
  return total;
}

// libjpeg's own working memory besides those arrays: its tables, and for each component a few
// rows of blocks across the stored width (under 16 bytes per sample of a row, measured, plus
// about 20 KB).
std::uint64_t library_bytes(const jpeg_decompress_struct& info) noexcept {
  return std::uint64_t{info.image_width} * static_cast<std::uint64_t>(info.num_components) * 16 + 64 * 1024;
}

std::uint8_t cmyk_channel(unsigned ink, unsigned black, bool inverted) noexcept {
  // Adobe writes CMYK inverted (255 = no ink).
  if (!inverted) {
    ink = 255 - ink;
    black = 255 - black;
  }
  return static_cast<std::uint8_t>((ink * black + 127) / 255);
}

}  // namespace

DecodeResult decode_jpeg(std::FILE* file, DecodeOptions options, MemoryBudget& budget) {
  Decompressor jpeg;
  jpeg_decompress_struct& info = jpeg.info;
  JpegExifSegment exif;

  bool ok = guarded(jpeg.errors, [&] {
    jpeg_create_decompress(&info);
    jpeg.created = true;
    jpeg_stdio_src(&info, file);
    exif.install(info);
    jpeg_read_header(&info, TRUE);
  });
  if (!ok) return jpeg.failure();
  // A file whose first scan holds every component is decoded in one pass, its first scan alone.
  if (jpeg_has_multiple_scans(&info) && count_jpeg_scans(file, kMaxScans) > kMaxScans) {
    return std::unexpected(std::string(kTooManyScans));
  }

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  const std::uint8_t channels = grey ? 1 : 3;
  const Orientation orientation = orientation_from_exif(exif.data());

  const std::uint32_t reduction = decode_reduction({info.image_width, info.image_height}, options.fit_limit);
  ok = guarded(jpeg.errors, [&] {
    info.out_color_space = cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : JCS_RGB);
    info.scale_num = 1;
    info.scale_denom = reduction;
    jpeg_calc_output_dimensions(&info);
  });
  if (!ok) return jpeg.failure();
  // Admitted by the stored size's pixels, whatever the reduction. The working memory: the CMYK
  // row, libjpeg's own and for a file of several scans (progressive) the whole-image
  // coefficient arrays it keeps until the last scan; libjpeg may take up to its limit.
  const std::uint64_t library = library_bytes(info) + (jpeg_has_multiple_scans(&info) ? coefficient_bytes(info) : 0);
  const std::uint64_t cmyk_row_bytes = cmyk ? std::uint64_t{info.output_width} * 4 : 0;
  const DecodePlan plan{info.image_width, info.image_height, channels,
                        std::uint64_t{info.output_width} * info.output_height * channels, cmyk_row_bytes + library};
  if (auto too_large = budget.admit(plan)) return std::unexpected(*too_large);
  info.mem->max_memory_to_use = static_cast<long>(working_limit(full_decoded_bytes(plan).value_or(0)));

  Raster8 raster(info.output_width, info.output_height, channels);
  std::vector<std::uint8_t> cmyk_row(cmyk ? std::size_t{info.output_width} * 4 : 0);
  const bool inverted = info.saw_Adobe_marker != 0;
  // Ends the listener's work before the raster can go (declared after it, so it goes first).
  struct ListenerEnd {
    RowListener* listener;
    ~ListenerEnd() {
      if (listener != nullptr) listener->ended();
    }
  } listener_end{options.listener};
  if (options.listener != nullptr) {
    options.listener->started(raster.rows(), info.image_width, info.image_height, reduction);
  }

  ok = guarded(jpeg.errors, [&] {
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      const JDIMENSION y = info.output_scanline;
      if (cmyk) {
        JSAMPROW row = cmyk_row.data();
        jpeg_read_scanlines(&info, &row, 1);
        std::uint8_t* out = raster.row(y);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
          const std::uint8_t* ink = &cmyk_row[std::size_t{x} * 4];
          out[x * 3 + 0] = cmyk_channel(ink[0], ink[3], inverted);
          out[x * 3 + 1] = cmyk_channel(ink[1], ink[3], inverted);
          out[x * 3 + 2] = cmyk_channel(ink[2], ink[3], inverted);
        }
      } else {
        JSAMPROW rows[8];
        const JDIMENSION count = std::min<JDIMENSION>(8, info.output_height - y);
        for (JDIMENSION k = 0; k < count; ++k) rows[k] = raster.row(y + k);
        jpeg_read_scanlines(&info, rows, count);
      }
      if (options.listener != nullptr) options.listener->written(info.output_scanline);
    }
    // Not finishing: once every scanline is in, a missing end marker loses nothing.
  });
  if (!ok) return jpeg.failure();

  return DecodedImage{Image(std::move(raster)), orientation, info.image_width, info.image_height, reduction};
}

}  // namespace quillmere::imaging::codecs
