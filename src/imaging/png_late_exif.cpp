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

std::vector<std::uint8_t> png_late_exif(std::FILE* file) {
  if (std::fseek(file, 8, SEEK_SET) != 0) return {};  // past the signature
  bool after_image_data = false;
  std::uint8_t header[8];  // length and type
  while (std::fread(header, 1, sizeof header, file) == sizeof header) {
    const std::uint32_t length = be32(header);
    const auto is = [&](const char* type) { return std::memcmp(header + 4, type, 4) == 0; };
    if (length > kMaxChunkLength || is("IEND")) break;
    if (is("IDAT")) after_image_data = true;
    if (after_image_data && is("eXIf")) {
      std::vector<std::uint8_t> exif(std::min<std::size_t>(length, kMaxExif));
      if (std::fread(exif.data(), 1, exif.size(), file) != exif.size()) return {};
      return exif;
    }
    if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) break;  // the data and the CRC
  }
  return {};
}

}  // namespace quillmere::imaging
