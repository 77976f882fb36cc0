// JPEG encoding with libjpeg-turbo; errors arrive by longjmp (see jpeg_errors.hpp).
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

#include "imaging/encode.hpp"
#include "imaging/jpeg_errors.hpp"

namespace quillmere::imaging {
namespace {

using jpeg::ErrorState;
using jpeg::guarded;

// Drops every libjpeg warning and trace message, so encoding neither prints them nor stops on
// them.
void ignore_message(j_common_ptr, int) {}

// Owns libjpeg's state and its output buffer; the destructor releases both, even after a longjmp
// leaves `guarded` early.
struct Compressor {
  jpeg_compress_struct info{};
  ErrorState errors;
  // Set only once jpeg_create_compress has run, so the destructor never destroys an uncreated
  // struct.
  bool created = false;
  unsigned char* buffer = nullptr;  // grown by libjpeg with malloc
  unsigned long size = 0;           // NOLINT(google-runtime-int): libjpeg's type

  Compressor() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg::fail;
    errors.manager.emit_message = ignore_message;
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_jpeg_rgba(const Raster8& rgba, int quality) {
  Compressor jpeg;
  jpeg_compress_struct& info = jpeg.info;
  const bool ok = guarded(jpeg.errors, [&] {
    jpeg_create_compress(&info);
    jpeg.created = true;
    // libjpeg grows `buffer` and keeps `size` through these pointers as it writes.
    jpeg_mem_dest(&info, &jpeg.buffer, &jpeg.size);
    info.image_width = rgba.width();
    info.image_height = rgba.height();
    info.input_components = 4;
    // With four components as RGBX, the fourth byte of each pixel is skipped, so alpha is
    // discarded rather than blended.
    info.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&info);  // baseline, JFIF header, YCbCr 4:2:0, standard Huffman tables
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(rgba.row(info.next_scanline));
      jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the last data into `buffer` and sets `size`; without it the output is incomplete.
    jpeg_finish_compress(&info);
  });
  if (!ok) return std::unexpected(std::string(jpeg.errors.message));
  // Copied out here, before the Compressor's destructor frees `buffer`.
  return std::vector<std::uint8_t>(jpeg.buffer, jpeg.buffer + jpeg.size);
}

}  // namespace quillmere::imaging
