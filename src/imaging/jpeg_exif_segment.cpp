// The processor runs inside libjpeg, which reports errors by longjmp: its frames hold only
// trivially destructible objects.
#include "imaging/jpeg_exif_segment.hpp"

#include <algorithm>
#include <cstring>

#include <jerror.h>

namespace quillmere::imaging {
namespace {

constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t kMaxSegmentData = 0xFFFF - 2;  // the length field counts its own two bytes

// Copies `count` bytes of the segment into `out`; the source (stdio) never suspends, and its
// end of file arrives as a damage warning that fails the decode.
void read_bytes(j_decompress_ptr info, std::uint8_t* out, std::size_t count) {
  jpeg_source_mgr& source = *info->src;
  while (count > 0) {
    if (source.bytes_in_buffer == 0 && source.fill_input_buffer(info) == FALSE) ERREXIT(info, JERR_CANT_SUSPEND);
    const std::size_t step = std::min(count, source.bytes_in_buffer);
    std::memcpy(out, source.next_input_byte, step);
    source.next_input_byte += step;
    source.bytes_in_buffer -= step;
    out += step;
    count -= step;
  }
}

void skip_bytes(j_decompress_ptr info, std::size_t count) {
  if (count > 0) info->src->skip_input_data(info, static_cast<long>(count));
}

}  // namespace

JpegExifSegment::JpegExifSegment() : data_(kMaxSegmentData) {}

void JpegExifSegment::install(jpeg_decompress_struct& info) noexcept {
  info.client_data = this;
  jpeg_set_marker_processor(&info, JPEG_APP0 + 1, read_app1);
}

boolean JpegExifSegment::read_app1(j_decompress_ptr info) {
  auto& self = *static_cast<JpegExifSegment*>(info->client_data);
  std::uint8_t length_bytes[2];
  read_bytes(info, length_bytes, 2);
  const std::size_t length = std::size_t{length_bytes[0]} << 8U | length_bytes[1];
  if (length < 2) ERREXIT(info, JERR_BAD_LENGTH);
  const std::size_t data_length = length - 2;
  if (self.found_ || data_length < sizeof kExifHeader) {
    skip_bytes(info, data_length);
    return TRUE;
  }
  read_bytes(info, self.data_.data(), sizeof kExifHeader);
  if (std::memcmp(self.data_.data(), kExifHeader, sizeof kExifHeader) != 0) {
    skip_bytes(info, data_length - sizeof kExifHeader);
    return TRUE;
  }
  read_bytes(info, self.data_.data() + sizeof kExifHeader, data_length - sizeof kExifHeader);
  self.size_ = data_length;
  self.found_ = true;
  return TRUE;
}

}  // namespace quillmere::imaging
