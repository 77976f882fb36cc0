/*
 * Measures the tag values of a TIFF's first directory that are stored outside their entries. It
 * checks the byte-order mark and the version, follows the header to the first directory, and for
 * each entry adds count times the type's width when the value is too big for the entry and lies
 * within the file. Reader decodes fixed-width numbers in the file's byte order, and
 * `tiff_tag_bytes` saves and restores the file position around the walk.
 */
#include "imaging/tiff_tag_bytes.hpp"

#include "imaging/file_size.hpp"

#include <sys/types.h>

#include <limits>
#include <vector>

namespace quillmere::imaging {
namespace {

// libtiff refuses a directory of more entries.
constexpr std::uint64_t kMaxEntries = 4096;

// Bytes of one value of each TIFF field type; 0 makes the entry be skipped.
std::uint64_t value_bytes(unsigned type) noexcept {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;  // RATIONAL, SRATIONAL, DOUBLE, LONG8, SLONG8, IFD8
    default: return 0;  // libtiff passes over a type it does not know
  }
}

class Reader {
 public:
  Reader(std::FILE* file, bool little) noexcept : file_(file), little_(little) {}

  // Seeks to an absolute offset, refusing any offset that off_t cannot hold.
  bool at(std::uint64_t offset) const noexcept {
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
  }
  // The next `width` bytes (2, 4 or 8) as an unsigned number.
  bool number(unsigned width, std::uint64_t& out) const noexcept {
    std::uint8_t bytes[8];
    if (std::fread(bytes, 1, width, file_) != width) return false;
    out = 0;
    for (unsigned i = 0; i < width; ++i) {
      // Little-endian puts byte i at bits 8i and big-endian reverses that; e.g. the bytes 01 02
      // read as 0x0201 little-endian and as 0x0102 big-endian.
      const unsigned shift = 8 * (little_ ? i : width - 1 - i);
      out |= std::uint64_t{bytes[i]} << shift;
    }
    return true;
  }

 private:
  std::FILE* file_;
  bool little_;
};

std::optional<std::uint64_t> directory_bytes(std::FILE* file) {
  const std::uint64_t size = file_size(file);
  std::uint8_t order[2];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(order, 1, 2, file) != 2) return std::nullopt;
  if (order[0] != order[1] || (order[0] != 'I' && order[0] != 'M')) return std::nullopt;
  const Reader in(file, order[0] == 'I');
  std::uint64_t version = 0;
  // 42 is classic TIFF with 4-byte offsets and 2-byte entry counts; 43 is BigTIFF with 8-byte
  // ones, whose header adds an offset size (which must be 8) and a reserved word before the
  // directory offset.
  if (!in.number(2, version) || (version != 42 && version != 43)) return std::nullopt;
  const bool big = version == 43;
  const unsigned offset_width = big ? 8 : 4;
  std::uint64_t directory = 0;
  if (big) {
    std::uint64_t offset_size = 0;
    std::uint64_t reserved = 0;
    if (!in.number(2, offset_size) || offset_size != 8 || !in.number(2, reserved)) return std::nullopt;
  }
  std::uint64_t entries = 0;
  if (!in.number(offset_width, directory) || !in.at(directory) || !in.number(big ? 8 : 2, entries) ||
      entries > kMaxEntries) {
    return std::nullopt;
  }
  std::uint64_t held = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    std::uint64_t tag = 0;
    std::uint64_t type = 0;
    std::uint64_t count = 0;
    std::uint64_t value = 0;
    if (!in.number(2, tag) || !in.number(2, type) || !in.number(offset_width, count) ||
        !in.number(offset_width, value)) {
      return std::nullopt;
    }
    const std::uint64_t value_size = value_bytes(static_cast<unsigned>(type));
    // e.g. in classic TIFF a SHORT of count 2 fits in 4 / 2 = 2 slots and is skipped, while count
    // 3 needs 6 bytes and is counted.
    if (value_size == 0 || count <= offset_width / value_size) continue;  // held within the entry
    // A value that runs past the end of the file is not read whole: libtiff passes over it.
    if (count > size / value_size || value > size - count * value_size) continue;
    const std::uint64_t bytes = count * value_size;
    // The sum saturates at the largest uint64 instead of wrapping.
    held = bytes > std::numeric_limits<std::uint64_t>::max() - held ? std::numeric_limits<std::uint64_t>::max()
                                                                    : held + bytes;
  }
  return held;
}

}  // namespace

std::optional<std::uint64_t> tiff_tag_bytes(std::FILE* file) {
  // The position is restored even when the walk fails; if ftello or the seek back fails, the
  // result is nullopt whatever the walk found.
  const off_t position = ftello(file);
  auto held = directory_bytes(file);
  if (position < 0 || fseeko(file, position, SEEK_SET) != 0) return std::nullopt;
  return held;
}

}  // namespace quillmere::imaging
