/*
 * Counts a JPEG frame's 8 x 8 blocks per component, padded to whole MCUs using the frame's largest
 * sampling factors. It sums them into an estimate of libjpeg's decoding memory.
 */
#include "imaging/jpeg_frame.hpp"

#include <algorithm>

namespace quillmere::imaging {
namespace {

constexpr std::uint64_t kBlockBytes = 64 * sizeof(std::int16_t);

std::uint64_t ceil_div(std::uint64_t n, std::uint64_t d) noexcept { return (n + d - 1) / d; }

}  // namespace

std::uint64_t jpeg_component_blocks(const JpegFrame& frame, const JpegComponent& component) noexcept {
  std::uint64_t max_h = 1;
  std::uint64_t max_v = 1;
  for (const JpegComponent& c : frame.components) {
    max_h = std::max<std::uint64_t>(max_h, c.h_samp);
    max_v = std::max<std::uint64_t>(max_v, c.v_samp);
  }
  // A zero sampling factor counts as 1, and the maxima also start at 1, so no divisor is ever
  // zero.
  const std::uint64_t h = std::max<std::uint64_t>(component.h_samp, 1);
  const std::uint64_t v = std::max<std::uint64_t>(component.v_samp, 1);
  // Blocks across at this component's scale, rounded up to a multiple of h. For width 100, h 2 and
  // max_h 2, ceil(200 / 16) = 13, padded to 14.
  const std::uint64_t columns = ceil_div(ceil_div(std::uint64_t{frame.width} * h, max_h * 8), h) * h;
  const std::uint64_t rows = ceil_div(ceil_div(std::uint64_t{frame.height} * v, max_v * 8), v) * v;
  return columns * rows;
}

std::uint64_t jpeg_frame_blocks(const JpegFrame& frame) noexcept {
  std::uint64_t total = 0;
  for (const JpegComponent& c : frame.components) total += jpeg_component_blocks(frame, c);
  return total;
}

std::uint64_t jpeg_working_bytes(const JpegFrame& frame, bool multiple_scans) noexcept {
  const std::uint64_t rows = std::uint64_t{frame.width} * frame.components.size() * 16 + 64 * 1024;
  return rows + (multiple_scans ? jpeg_frame_blocks(frame) * kBlockBytes : 0);
}

}  // namespace quillmere::imaging
