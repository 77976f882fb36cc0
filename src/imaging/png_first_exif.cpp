/*
 * Walks a PNG's chunk headers as bytes are pushed in, copying only the first eXIf chunk's data
 * into a buffer sized once at construction. finish_walk drives the same walker from a FILE,
 * reading through a block buffer and seeking whenever skippable reports a run longer than that
 * buffer. read, skippable and skipped share offset_ and next_, so a caller must report through
 * skipped exactly the count it moved the file past.
 */
#include "imaging/png_first_exif.hpp"

#include <algorithm>
#include <cstring>

namespace quillmere::imaging {
namespace {

constexpr std::size_t kMaxExif = 64 * 1024;
// A length above 2^31 − 1 is invalid in PNG; it ends the walk just as IEND does.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// finish_walk's reads; longer runs of bytes of no use are sought past.
constexpr std::size_t kBlock = 64 * 1024;

std::uint32_t be32(const std::uint8_t* bytes) noexcept {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) | (std::uint32_t{bytes[2]} << 8U) |
         bytes[3];
}

}  // namespace

PngFirstExif::PngFirstExif() : exif_(kMaxExif) {}

void PngFirstExif::read(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size() && !done_) {
    if (in_exif_) {
      // exif_wanted_ never exceeds kMaxExif, so this bound keeps the copy inside exif_; once done,
      // the loop stops and the rest of the bytes are ignored.
      const std::size_t n = std::min(bytes.size() - i, exif_wanted_ - exif_size_);
      std::memcpy(exif_.data() + exif_size_, bytes.data() + i, n);
      exif_size_ += n;
      i += n;
      done_ = exif_size_ == exif_wanted_;
      continue;
    }
    const std::uint64_t at = offset_ + i;
    if (at < next_) {  // the signature, or a chunk's data and CRC
      i += static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - i, next_ - at));
      continue;
    }
    // The eight header bytes may arrive split across calls; header_bytes_ carries the partial
    // count over.
    header_[header_bytes_++] = bytes[i++];
    if (header_bytes_ < sizeof header_) continue;
    header_bytes_ = 0;
    const std::uint32_t length = be32(header_);
    if (length > kMaxChunkLength || std::memcmp(header_ + 4, "IEND", 4) == 0) {
      done_ = true;
      break;
    }
    // For example, IHDR at offset 8 with length 13 gives next_ = 8 + 13 + 12 = 33.
    next_ += std::uint64_t{length} + 12;  // length, type, data and CRC
    if (std::memcmp(header_ + 4, "eXIf", 4) == 0) {
      in_exif_ = true;
      exif_wanted_ = std::min<std::size_t>(length, kMaxExif);
      // A zero-length eXIf finishes the walk with in_exif_ set, so exif() gives an empty span.
      done_ = exif_wanted_ == 0;
    }
  }
  offset_ += bytes.size();
}

std::uint64_t PngFirstExif::skippable() const noexcept {
  // Nothing is skippable while a header is half read or the next byte starts a header, since read
  // must see those bytes.
  if (done_ || in_exif_ || header_bytes_ != 0 || offset_ >= next_) return 0;
  return next_ - offset_;
}

void PngFirstExif::skipped(std::uint64_t count) noexcept { offset_ += count; }

std::span<const std::uint8_t> PngFirstExif::exif() const noexcept {
  if (!done_ || !in_exif_) return {};
  return {exif_.data(), exif_size_};
}

void finish_walk(std::FILE* file, PngFirstExif& walk) {
  std::vector<std::uint8_t> block(kBlock);
  while (!walk.done()) {
    const std::uint64_t skip = walk.skippable();
    // Runs no longer than the block are read through the buffer instead, where a seek would cost
    // more than the read.
    if (skip > block.size()) {
      if (std::fseek(file, static_cast<long>(skip), SEEK_CUR) != 0) return;
      walk.skipped(skip);
      continue;
    }
    const std::size_t got = std::fread(block.data(), 1, block.size(), file);
    // At end of file or on a read error the walk stays undone and exif() stays empty.
    if (got == 0) return;
    walk.read({block.data(), got});
  }
}

}  // namespace quillmere::imaging
