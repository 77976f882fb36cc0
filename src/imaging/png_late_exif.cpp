/*
 * PngChunkTrail follows the bytes a reader consumes and records where the current chunk's header
 * starts, an offset a caller can later pass as `from` to png_late_exif. That function then hops
 * from header to header with fread and fseek until it finds an eXIf after image data, or meets
 * IEND, a bad length or the end of the file.
 */
#include "imaging/png_late_exif.hpp"

#include <algorithm>
#include <cstring>

namespace quillmere::imaging {
namespace {

constexpr std::size_t kMaxExif = 64 * 1024;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

std::uint32_t be32(const std::uint8_t* bytes) noexcept {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) | (std::uint32_t{bytes[2]} << 8U) |
         bytes[3];
}

}  // namespace

void PngChunkTrail::read(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint64_t at = offset_ + i;
    if (at < next_) {  // within a chunk of known length
      i += static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - i, next_ - at));
      continue;
    }
    // current_ moves only when a new length field starts, so it stays 0 throughout the signature.
    if (length_bytes_ == 0) current_ = next_;
    length_ = (length_ << 8U) | bytes[i++];
    if (++length_bytes_ == 4) {
      // For example, a chunk at 33 with length 8192 gives next_ = 8237; its type bytes fall below
      // next_ and are passed over.
      next_ = current_ + std::uint64_t{length_} + 12;  // length, type, data and CRC
      length_ = 0;
      length_bytes_ = 0;
    }
  }
  offset_ += bytes.size();
}

std::vector<std::uint8_t> png_late_exif(std::FILE* file, std::uint64_t from) {
  // A `from` of 0 would read the signature as a header, so it is moved to the first chunk.
  from = std::max<std::uint64_t>(from, 8);  // past the signature
  if (std::fseek(file, static_cast<long>(from), SEEK_SET) != 0) return {};
  bool after_image_data = false;
  std::uint8_t header[8];  // length and type
  while (std::fread(header, 1, sizeof header, file) == sizeof header) {
    const std::uint32_t length = be32(header);
    const auto is = [&](const char* type) { return std::memcmp(header + 4, type, 4) == 0; };
    if (length > kMaxChunkLength || is("IEND")) break;
    // An eXIf met before any IDAT from `from` on is passed over.
    if (is("IDAT")) after_image_data = true;
    if (after_image_data && is("eXIf")) {
      std::vector<std::uint8_t> exif(std::min<std::size_t>(length, kMaxExif));
      // A short read returns nothing rather than partial data.
      if (std::fread(exif.data(), 1, exif.size(), file) != exif.size()) return {};
      return exif;
    }
    // The 8 header bytes are already read, so length + 4 covers the data and the CRC.
    if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) break;  // the data and the CRC
  }
  return {};
}

}  // namespace quillmere::imaging
