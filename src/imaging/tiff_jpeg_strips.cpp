#include "imaging/tiff_jpeg_strips.hpp"

#include <algorithm>

#include "imaging/jpeg_frame.hpp"
#include "imaging/jpeg_scan_limits.hpp"

namespace quillmere::imaging {

std::expected<std::uint64_t, std::string> tiff_jpeg_working_bytes(TIFF* tiff, std::FILE* file) {
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_JPEG) return 0;
  // Each strip or tile is a JPEG stream of its own (its tables may be in the JPEGTables tag,
  // but its frame and scans are in its own bytes), decoded with libjpeg's whole-image
  // coefficient arrays when it has several scans, the arrays freed before the next one.
  const bool tiled = TIFFIsTiled(tiff) != 0;
  const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  std::uint64_t most = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const JpegScanWork work =
        read_jpeg_scan_work(::fileno(file), TIFFGetStrileOffset(tiff, i), TIFFGetStrileByteCount(tiff, i));
    if (auto refusal = jpeg_scan_refusal(work)) {
      return std::unexpected("TIFF: " + std::string(tiled ? "tile " : "strip ") + std::to_string(i) + ": " + *refusal);
    }
    if (work.frame) most = std::max(most, jpeg_working_bytes(*work.frame, work.multiple_scans));
  }
  return most;
}

}  // namespace quillmere::imaging
