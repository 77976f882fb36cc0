#pragma once

#include <cstdint>
#include <vector>

namespace quillmere::imaging {

// One component of a JPEG frame.
struct JpegComponent {
  std::uint8_t id = 0;
  std::uint8_t h_samp = 1;  // sampling factors, 1 to 4
  std::uint8_t v_samp = 1;
};

// A JPEG's frame, as its SOF marker or libjpeg's header gives it.
struct JpegFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool progressive = false;
  std::vector<JpegComponent> components;
};

// The 8 x 8 blocks of one component of `frame`, its block counts rounded up to whole MCUs as
// libjpeg allocates its whole-image coefficient arrays.
std::uint64_t jpeg_component_blocks(const JpegFrame& frame, const JpegComponent& component) noexcept;

// The blocks of every component of `frame`.
std::uint64_t jpeg_frame_blocks(const JpegFrame& frame) noexcept;

// What libjpeg holds while it decodes `frame`: its tables and, for each component, a few rows
// of blocks across the width (under 16 bytes per sample of a row, measured, plus about 20 KB);
// and for a file of several scans (progressive, or a first scan without every component) the
// whole-image coefficient arrays it keeps until the last scan, 128 bytes a block.
std::uint64_t jpeg_working_bytes(const JpegFrame& frame, bool multiple_scans) noexcept;

}  // namespace quillmere::imaging
