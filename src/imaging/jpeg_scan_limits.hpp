#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "imaging/jpeg_frame.hpp"

namespace quillmere::imaging {

// The most scans a real encoder writes: 10 for libjpeg's standard colour script, 2 + 4 per
// component for its other scripts (18 for CMYK), a few for other encoders; cjpeg and jpegtran
// refuse a custom script of more than 100.
inline constexpr std::uint32_t kMaxJpegScans = 100;
// The most times a JPEG's scans may cover its image's blocks: twice what encoders write.
// libjpeg's standard scripts (cjpeg, jpegtran, ImageMagick and vips -progressive) cover them 6
// times in grey and CMYK, 4.67 times in colour at 4:4:4 and 5.33 times at 4:2:0.
inline constexpr std::uint64_t kMaxJpegPasses = 12;

// The decoding work of a JPEG, read from its markers alone: each marker segment is passed over
// by its length and entropy-coded data up to the next marker, so nothing is decoded.
struct JpegScanWork {
  std::optional<JpegFrame> frame;    // from its first SOF
  bool multiple_scans = false;       // libjpeg keeps whole-image coefficient arrays
  std::uint32_t scans = 0;           // SOS markers
  std::uint64_t scanned_blocks = 0;  // summed over the scans: the blocks of each component in it
};

// Reads the markers of the JPEG stored in the `length` bytes at `offset` of the file open as
// `fd`, up to its end of image, the end of those bytes or the first scan past a limit of
// jpeg_scan_refusal. Reads by absolute offset: a stdio stream over `fd` keeps its position and
// buffer.
JpegScanWork read_jpeg_scan_work(int fd, std::uint64_t offset = 0,
                                 std::uint64_t length = std::numeric_limits<std::uint64_t>::max());

// nullopt when decoding the JPEG is within what any encoder's output takes; otherwise the
// refusal. Each scan is a pass over the blocks of its components, so a file of many scans over
// a large image takes minutes to decode whatever its size. Refused: more than kMaxJpegScans
// scans, or scans that cover the image's blocks more than kMaxJpegPasses times.
std::optional<std::string> jpeg_scan_refusal(const JpegScanWork& work);

}  // namespace quillmere::imaging
