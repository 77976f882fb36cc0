#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace quillmere::imaging {

// Follows a PNG's chunks through the bytes of the file, handed over in order from its start,
// and keeps the data of the first eXIf chunk, wherever it lies: at most its first 64 KiB (the
// orientation sits in the first IFD). Every other byte is passed over by the chunks' lengths.
class PngFirstExif {
 public:
  PngFirstExif();  // takes the room for the data it may keep

  // The next bytes of the file.
  void read(std::span<const std::uint8_t> bytes) noexcept;
  // How many of the next bytes are of no use (the rest of a chunk's data and its CRC), so that
  // a reader may pass over them unread; then `skipped` with that count.
  std::uint64_t skippable() const noexcept;
  void skipped(std::uint64_t count) noexcept;

  // Whether the walk is over: the first eXIf is in, or the chunks end (IEND, or a length no
  // chunk may have).
  bool done() const noexcept { return done_; }
  // The first eXIf chunk's data, at most 64 KiB; empty until all of that is in.
  std::span<const std::uint8_t> exif() const noexcept;

 private:
  std::uint64_t offset_ = 0;  // bytes of the file read or passed over
  std::uint64_t next_ = 8;    // where the next chunk begins
  std::uint8_t header_[8]{};  // length and type of the chunk at next_, while they are read
  unsigned header_bytes_ = 0;
  bool in_exif_ = false;       // the data from next_ on is the first eXIf's, up to exif_wanted_
  std::size_t exif_wanted_ = 0;
  std::vector<std::uint8_t> exif_;  // room for the most that is kept
  std::size_t exif_size_ = 0;
  bool done_ = false;
};

// Goes on with `walk` from the position of `file`, which is where the bytes handed to it end,
// until it is done or the file ends. Reads through a buffer, seeking only past long runs of
// bytes of no use, so that the walk costs what reading the file costs.
void finish_walk(std::FILE* file, PngFirstExif& walk);

}  // namespace quillmere::imaging
