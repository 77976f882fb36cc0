#include "imaging/tiff_first_directory.hpp"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <expected>
#include <limits>
#include <optional>
#include <utility>
#include <string>

#include "core/saturating.hpp"
#include "imaging/file_size.hpp"

namespace quillmere::imaging {
namespace {

// libtiff refuses a directory of more entries.
constexpr std::uint64_t kMaxEntries = 4096;
constexpr std::uint64_t kMiB = 1024 * 1024;

// The tags libtiff's reading, its codecs and its RGBA conversion use (the codecs' own are those
// libtiff checks against the compression).
constexpr std::array<std::uint16_t, 45> kDecodingTags = {
    256, 257, 258, 259,  // ImageWidth, ImageLength, BitsPerSample, Compression
    262, 266,            // PhotometricInterpretation, FillOrder
    273, 274, 277, 278, 279,  // StripOffsets, Orientation, SamplesPerPixel, RowsPerStrip, StripByteCounts
    284, 292, 293,       // PlanarConfiguration, T4Options, T6Options
    317, 318, 320,       // Predictor, WhitePoint, ColorMap
    322, 323, 324, 325,  // TileWidth, TileLength, TileOffsets, TileByteCounts
    326, 327, 328,       // BadFaxLines, CleanFaxData, ConsecutiveBadFaxLines
    332, 338, 339,       // InkSet, ExtraSamples, SampleFormat
    347,                 // JPEGTables
    512, 513, 514, 515, 517, 518, 519, 520, 521,  // the old JPEG compression's fields
    529, 530, 531, 532,  // YCbCrCoefficients, YCbCrSubSampling, YCbCrPositioning, ReferenceBlackWhite
    32996, 32997, 32998,  // SampleFormat's forerunner, ImageDepth, TileDepth
    50674,                // LercParameters
};
static_assert(std::is_sorted(kDecodingTags.begin(), kDecodingTags.end()));

bool used_for_decoding(std::uint64_t tag) {
  return std::binary_search(kDecodingTags.begin(), kDecodingTags.end(), tag);
}

std::uint64_t type_bytes(std::uint64_t type) noexcept {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;  // RATIONAL, SRATIONAL, DOUBLE, LONG8, SLONG8, IFD8
    default: return 0;  // libtiff passes over a type it does not know
  }
}

std::uint64_t number(const std::uint8_t* bytes, std::uint64_t width, bool little) noexcept {
  std::uint64_t out = 0;
  for (std::uint64_t i = 0; i < width; ++i) out |= std::uint64_t{bytes[i]} << (8 * (little ? i : width - 1 - i));
  return out;
}

bool read_at(std::FILE* file, std::uint64_t offset, std::uint8_t* out, std::size_t bytes) {
  return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, bytes, file) == bytes;
}

struct Entry {
  std::uint64_t tag = 0;
  std::uint64_t type = 0;
  std::uint64_t count = 0;
  std::array<std::uint8_t, 8> value{};  // as stored: the value itself, or its offset
  std::uint64_t value_width = 4;

  std::uint64_t bytes() const noexcept { return saturating_mul(count, type_bytes(type)); }
  bool inline_value() const noexcept { return bytes() <= value_width; }
  std::uint64_t offset(bool little) const noexcept { return number(value.data(), value_width, little); }
};

// The values of an array entry, one after another, from the entry itself or through a buffer.
class Values {
 public:
  Values(std::FILE* file, const Entry& entry, bool little)
      : file_(file), entry_(entry), little_(little), width_(type_bytes(entry.type)),
        position_(entry.inline_value() ? 0 : entry.offset(little)) {}

  // The next value, or nullopt when the file ends first.
  std::optional<std::uint64_t> next() {
    if (entry_.inline_value()) {
      const std::uint64_t at = read_ * width_;
      ++read_;
      return number(entry_.value.data() + at, width_, little_);
    }
    if (used_ == filled_) {
      const std::uint64_t left = (entry_.count - read_) * width_;
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size() / width_ * width_));
      if (!read_at(file_, position_, buffer_.data(), want)) return std::nullopt;
      position_ += want;
      filled_ = want;
      used_ = 0;
    }
    const std::uint64_t value = number(buffer_.data() + used_, width_, little_);
    used_ += width_;
    ++read_;
    return value;
  }

 private:
  std::FILE* file_;
  const Entry& entry_;
  bool little_;
  std::uint64_t width_;
  std::uint64_t position_;
  std::uint64_t read_ = 0;
  std::size_t filled_ = 0;
  std::size_t used_ = 0;
  std::array<std::uint8_t, 8192> buffer_{};
};

// The byte counts of `counts` added up, each clamped to what lies within the file from its
// offset in `offsets`; nullopt when an array cannot be read (libtiff then refuses the file).
std::optional<std::uint64_t> block_bytes(std::FILE* file, const Entry& offsets, const Entry& counts, bool little,
                                         std::uint64_t size) {
  Values offset_values(file, offsets, little);
  Values count_values(file, counts, little);
  const std::uint64_t blocks = std::min(offsets.count, counts.count);
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < blocks; ++i) {
    const auto offset = offset_values.next();
    const auto count = count_values.next();
    if (!offset || !count) return std::nullopt;
    if (*offset < size) sum = saturating_add(sum, std::min(*count, size - *offset));
  }
  return sum;
}

// What lies within the file of an entry's out-of-line value.
std::uint64_t in_file(const Entry& entry, bool little, std::uint64_t size) noexcept {
  const std::uint64_t offset = entry.offset(little);
  return offset >= size ? 0 : std::min(entry.bytes(), size - offset);
}

void write_number(std::vector<std::uint8_t>& out, std::uint64_t value, std::uint64_t width, bool little) {
  for (std::uint64_t i = 0; i < width; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * (little ? i : width - 1 - i))));
  }
}

// A directory libtiff refuses before it reads any value (a damaged header, a directory that
// cannot be read or has too many entries) is left to it, as an empty TiffFirstDirectory.
std::expected<TiffFirstDirectory, std::string> read_directory(std::FILE* file) {
  const std::uint64_t size = file_size(file);
  std::array<std::uint8_t, 16> header{};
  if (!read_at(file, 0, header.data(), 8)) return TiffFirstDirectory{};
  if (header[0] != header[1] || (header[0] != 'I' && header[0] != 'M')) return TiffFirstDirectory{};
  const bool little = header[0] == 'I';
  const std::uint64_t version = number(header.data() + 2, 2, little);
  if (version != 42 && version != 43) return TiffFirstDirectory{};
  const bool big = version == 43;
  if (big && (!read_at(file, 8, header.data() + 8, 8) || number(header.data() + 4, 2, little) != 8 ||
              number(header.data() + 6, 2, little) != 0)) {
    return TiffFirstDirectory{};
  }
  const std::uint64_t header_bytes = big ? 16 : 8;
  const std::uint64_t at = big ? number(header.data() + 8, 8, little) : number(header.data() + 4, 4, little);
  const std::uint64_t count_width = big ? 8 : 2;
  const std::uint64_t entry_width = big ? 20 : 12;
  std::array<std::uint8_t, 8> count_bytes{};
  if (at < header_bytes) return std::unexpected(std::string("TIFF: the first directory overlaps the header"));
  if (!read_at(file, at, count_bytes.data(), count_width)) return TiffFirstDirectory{};
  const std::uint64_t entries = number(count_bytes.data(), count_width, little);
  if (entries > kMaxEntries) return TiffFirstDirectory{};

  TiffFirstDirectory directory;
  std::vector<std::uint8_t> kept;
  write_number(kept, 0, count_width, little);  // the count, set below
  std::vector<std::uint64_t> seen;             // libtiff reads only the first entry of a tag
  std::optional<Entry> strip_offsets, strip_counts, tile_offsets, tile_counts;
  std::uint64_t kept_entries = 0;
  std::array<std::uint8_t, 20> raw{};
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (!read_at(file, at + count_width + i * entry_width, raw.data(), entry_width)) return TiffFirstDirectory{};
    Entry entry;
    entry.tag = number(raw.data(), 2, little);
    entry.type = number(raw.data() + 2, 2, little);
    entry.count = number(raw.data() + 4, big ? 8 : 4, little);
    entry.value_width = big ? 8 : 4;
    std::copy_n(raw.data() + (big ? 12 : 8), entry.value_width, entry.value.begin());
    if (!used_for_decoding(entry.tag)) continue;
    kept.insert(kept.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(entry_width));
    ++kept_entries;
    if (std::find(seen.begin(), seen.end(), entry.tag) != seen.end()) continue;
    seen.push_back(entry.tag);
    const bool value_inline = entry.inline_value();
    if ((entry.tag == 256 || entry.tag == 257 || entry.tag == 277) && entry.count == 1 && value_inline) {
      const std::uint64_t value = number(entry.value.data(), type_bytes(entry.type), little);
      (entry.tag == 256 ? directory.width : entry.tag == 257 ? directory.height : directory.samples) = value;
    }
    switch (entry.tag) {
      case 273: strip_offsets = entry; continue;
      case 279: strip_counts = entry; continue;
      case 324: tile_offsets = entry; continue;
      case 325: tile_counts = entry; continue;
      default: break;
    }
    if (value_inline) continue;
    // The value as read, converted to its field's type (at most 8 bytes an entry) and copied
    // into the directory.
    directory.tag_bytes = saturating_add(
        directory.tag_bytes, saturating_add(tiff_read_growth_bytes(entry.bytes(), in_file(entry, little, size)),
                                            saturating_mul(entry.count, 16)));
  }

  // The arrays libtiff reads are those of the strips, or of the tiles when the tile size is
  // given; charging and checking the larger of both covers either.
  const auto array = [&](const std::optional<Entry>& entry) {
    if (!entry) return TiffStrileArray{};
    return TiffStrileArray{entry->count, type_bytes(entry->type),
                           entry->inline_value() ? entry->bytes() : in_file(*entry, little, size)};
  };
  for (const auto& [offsets, counts] : {std::pair{strip_offsets, strip_counts}, std::pair{tile_offsets, tile_counts}}) {
    const TiffStrileArray o = array(offsets);
    const TiffStrileArray c = array(counts);
    if (saturating_mul(o.entries, o.entry_bytes) >= saturating_mul(directory.offsets.entries, directory.offsets.entry_bytes)) {
      directory.offsets = o;
    }
    if (saturating_mul(c.entries, c.entry_bytes) >= saturating_mul(directory.byte_counts.entries, directory.byte_counts.entry_bytes)) {
      directory.byte_counts = c;
    }
    if (offsets && counts) {
      const auto sum = block_bytes(file, *offsets, *counts, little, size);
      if (sum) directory.block_bytes = std::max(directory.block_bytes, *sum);
    }
  }

  if (directory.block_bytes > size) {
    return std::unexpected(std::string("TIFF: the strips or tiles of the first directory hold more data than the file"));
  }
  if (kept_entries < entries) {
    write_number(kept, 0, big ? 8 : 4, little);  // no further directory
    const std::vector<std::uint8_t> count = [&] {
      std::vector<std::uint8_t> bytes;
      write_number(bytes, kept_entries, count_width, little);
      return bytes;
    }();
    std::copy(count.begin(), count.end(), kept.begin());
    directory.kept = std::move(kept);
    directory.at = at;
  }
  return directory;
}

}  // namespace

std::uint64_t tiff_read_growth_bytes(std::uint64_t bytes, std::uint64_t available) noexcept {
  constexpr std::uint64_t kLargestStep = 1000 * kMiB;
  std::uint64_t read = 0;
  std::uint64_t step = kMiB;
  std::uint64_t peak = 0;
  while (read < bytes) {
    std::uint64_t part = bytes - read;
    if (part >= step && step < kLargestStep) {
      part = step;
      step *= 10;
    }
    peak = std::max(peak, saturating_add(read, saturating_add(read, part)));  // the old buffer and the new
    if (read + part > available) break;  // a short read ends it
    read += part;
  }
  return peak;
}

std::uint64_t tiff_strile_array_bytes(const TiffFirstDirectory& directory, std::uint64_t blocks) noexcept {
  std::uint64_t held = 0;
  for (const TiffStrileArray& array : {directory.offsets, directory.byte_counts}) {
    const std::uint64_t read = blocks == 0 ? array.entries : std::min(array.entries, blocks);
    const std::uint64_t bytes = saturating_mul(read, array.entry_bytes);
    // The array as stored, then its entries widened to 8 bytes, then (when the file gives fewer
    // entries than blocks) an array of one entry a block.
    held = saturating_add(held, saturating_add(tiff_read_growth_bytes(bytes, array.in_file),
                                               saturating_mul(std::max(read, blocks), 8)));
  }
  return held;
}

std::expected<TiffFirstDirectory, std::string> read_tiff_first_directory(std::FILE* file) {
  const off_t position = ftello(file);
  auto directory = read_directory(file);
  if (position < 0 || fseeko(file, position, SEEK_SET) != 0) return std::unexpected(std::string("TIFF: cannot seek"));
  return directory;
}

}  // namespace quillmere::imaging
