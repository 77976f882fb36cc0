#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include <jpeglib.h>

namespace quillmere::imaging {

// Reads a JPEG's APP1 segments as libjpeg meets them: keeps the data of the first one that
// starts with the "Exif\0\0" header and passes over every other APP1 segment unread, so that
// the memory held is one segment and the time is that of reading the file.
class JpegExifSegment {
 public:
  JpegExifSegment();
  JpegExifSegment(const JpegExifSegment&) = delete;
  JpegExifSegment& operator=(const JpegExifSegment&) = delete;

  // Makes libjpeg hand every APP1 segment of `info` to this object, which must stay in place
  // while `info` reads markers. Uses info.client_data.
  void install(jpeg_decompress_struct& info) noexcept;

  // The data of the first Exif segment ("Exif\0\0" included); empty when none was read.
  std::span<const std::uint8_t> data() const noexcept { return {data_.data(), size_}; }

 private:
  static boolean read_app1(j_decompress_ptr info);

  std::vector<std::uint8_t> data_;  // room for the longest segment
  std::size_t size_ = 0;
  bool found_ = false;
};

}  // namespace quillmere::imaging
