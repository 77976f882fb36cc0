// JPEG decoding with libjpeg-turbo; errors arrive by longjmp (see jpeg_errors.hpp).
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/codecs.hpp"
#include "imaging/jpeg_errors.hpp"
#include "imaging/decode_reduction.hpp"
#include "imaging/jpeg_exif_segment.hpp"
#include "imaging/jpeg_frame.hpp"
#include "imaging/jpeg_scan_limits.hpp"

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

// The frame of a file whose header is read.
JpegFrame frame_of(const jpeg_decompress_struct& info) {
  JpegFrame frame{info.image_width, info.image_height, info.progressive_mode != 0, {}};
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    frame.components.push_back({static_cast<std::uint8_t>(component.component_id),
                                static_cast<std::uint8_t>(component.h_samp_factor),
                                static_cast<std::uint8_t>(component.v_samp_factor)});
  }
  return frame;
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
  // A file whose first scan holds every component is decoded in one pass, its first scan alone;
  // the scans of any other are held to their limits before the first is decoded.
  const bool multiple_scans = jpeg_has_multiple_scans(&info) != 0;
  if (multiple_scans) {
    if (auto refusal = jpeg_scan_refusal(read_jpeg_scan_work(::fileno(file)))) return std::unexpected(*refusal);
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
  // row and libjpeg's own; libjpeg may take up to its limit.
  const std::uint64_t library = jpeg_working_bytes(frame_of(info), multiple_scans);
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
