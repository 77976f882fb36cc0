/*
 * Reads the EXIF orientation tag and turns a decoded image upright. orientation_from_exif strips
 * an optional APP1 "Exif\0\0" prefix, reads the TIFF byte order and magic number, and walks IFD0's
 * 12-byte entries through TiffReader, whose every read is bounds checked. Any failed read or
 * unexpected value yields Normal. apply_orientation copies each pixel of a new raster from the
 * source pixel that source_of picks, splitting the work over rows.
 */
#include "imaging/orientation.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillmere::imaging {
namespace {

// Reads 16- and 32-bit integers in the TIFF's byte order. A read that would run past the span
// returns false and leaves out unchanged.
class TiffReader {
 public:
  TiffReader(std::span<const std::uint8_t> bytes, bool little_endian) noexcept
      : bytes_(bytes), little_(little_endian) {}

  bool u16(std::size_t offset, std::uint32_t& out) const noexcept {
    // The check is written as a subtraction after an offset test, so offset + 2 is never computed
    // and cannot wrap.
    if (offset > bytes_.size() || bytes_.size() - offset < 2) return false;
    const std::uint32_t a = bytes_[offset];
    const std::uint32_t b = bytes_[offset + 1];
    out = little_ ? (a | (b << 8U)) : ((a << 8U) | b);
    return true;
  }

  bool u32(std::size_t offset, std::uint32_t& out) const noexcept {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (!u16(offset, first) || !u16(offset + 2, second)) return false;
    // A 32-bit value is two 16-bit halves, ordered by the same endianness as the bytes within
    // them.
    out = little_ ? (first | (second << 16U)) : ((first << 16U) | second);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool little_;
};

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kTypeShort = 3;

}  // namespace

Orientation orientation_from_tag(unsigned value) noexcept {
  if (value < 1 || value > 8) return Orientation::Normal;
  return static_cast<Orientation>(value);
}

Orientation orientation_from_exif(std::span<const std::uint8_t> exif) noexcept {
  static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  if (exif.size() >= sizeof kExifHeader && std::memcmp(exif.data(), kExifHeader, sizeof kExifHeader) == 0) {
    exif = exif.subspan(sizeof kExifHeader);
  }
  // Eight bytes cover the byte-order mark, the magic number 42 and the offset of IFD0.
  if (exif.size() < 8) return Orientation::Normal;
  bool little = false;
  if (exif[0] == 'I' && exif[1] == 'I') {
    little = true;
  } else if (!(exif[0] == 'M' && exif[1] == 'M')) {
    return Orientation::Normal;
  }
  const TiffReader reader(exif, little);
  std::uint32_t magic = 0;
  std::uint32_t ifd = 0;
  std::uint32_t count = 0;
  // Both the IFD offset and the entry count come from the file, and u16 rejects an offset beyond
  // the data.
  if (!reader.u16(2, magic) || magic != 42 || !reader.u32(4, ifd) || !reader.u16(ifd, count)) {
    return Orientation::Normal;
  }
  for (std::uint32_t index = 0; index < count; ++index) {
    // Entries follow the 2-byte count at 12 bytes each. With ifd 8, entry 1 starts at 8 + 2 + 12 =
    // 22. The sum is computed in size_t so a large ifd cannot wrap.
    const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{index} * 12;
    std::uint32_t tag = 0;
    std::uint32_t type = 0;
    std::uint32_t values = 0;
    std::uint32_t value = 0;
    if (!reader.u16(entry, tag)) return Orientation::Normal;
    // Other tags are skipped, so only the first orientation entry counts.
    if (tag != kOrientationTag) continue;
    // A SHORT value sits in the first two bytes of the entry's 4-byte value field in either byte
    // order, so it is read at entry + 8.
    if (!reader.u16(entry + 2, type) || !reader.u32(entry + 4, values) || !reader.u16(entry + 8, value)) {
      return Orientation::Normal;
    }
    if (type != kTypeShort || values < 1) return Orientation::Normal;
    return orientation_from_tag(value);
  }
  return Orientation::Normal;
}

namespace {

template <typename T>
Raster<T> oriented(const Raster<T>& source, Orientation orientation, Threads threads) {
  const std::uint32_t sw = source.width();
  const std::uint32_t sh = source.height();
  const bool swaps = orientation == Orientation::Transpose || orientation == Orientation::Rotate90 ||
                     orientation == Orientation::Transverse || orientation == Orientation::Rotate270;
  // The quarter-turn and diagonal cases swap sides, so a 4x3 source gives a 3x4 destination.
  const std::uint32_t dw = swaps ? sh : sw;
  const std::uint32_t dh = swaps ? sw : sh;
  const std::size_t channels = source.channels();
  Raster<T> out(dw, dh, source.channels());
  // For each destination pixel (x, y), the source pixel it takes.
  const auto source_of = [&](std::uint32_t x, std::uint32_t y) -> std::pair<std::uint32_t, std::uint32_t> {
    switch (orientation) {
      case Orientation::Normal: return {x, y};
      case Orientation::FlipHorizontal: return {sw - 1 - x, y};
      case Orientation::Rotate180: return {sw - 1 - x, sh - 1 - y};
      case Orientation::FlipVertical: return {x, sh - 1 - y};
      case Orientation::Transpose: return {y, x};
      // For a 4x3 source, destination (0, 0) takes source (0, 2), its bottom-left pixel, which is
      // the result of a clockwise quarter turn.
      case Orientation::Rotate90: return {y, sh - 1 - x};
      case Orientation::Transverse: return {sw - 1 - y, sh - 1 - x};
      case Orientation::Rotate270: return {sw - 1 - y, x};
    }
    return {x, y};
  };
  // Each range of rows writes only its own destination rows, so threads share only reads of the
  // source.
  parallel_for(dh, threads, 64, [&](std::size_t begin, std::size_t end) {
    for (auto y = static_cast<std::uint32_t>(begin); y < end; ++y) {
      T* target = out.row(y);
      for (std::uint32_t x = 0; x < dw; ++x) {
        const auto [sx, sy] = source_of(x, y);
        std::copy_n(source.pixel(sx, sy), channels, target + std::size_t{x} * channels);
      }
    }
  });
  return out;
}

}  // namespace

Image apply_orientation(Image image, Orientation orientation, Threads threads) {
  // Normal returns the image itself without copying its pixels.
  if (orientation == Orientation::Normal) return image;
  // visit calls the lambda with the image's concrete raster type, so oriented is instantiated per
  // sample type.
  return image.visit([&](const auto& raster) { return Image(oriented(raster, orientation, threads)); });
}

}  // namespace quillmere::imaging
