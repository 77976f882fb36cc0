#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace quillmere::imaging {

// Follows a PNG's chunks through the bytes read from its start, in order: where the chunk that
// holds the last byte read begins. Passes over each chunk's data by its length.
class PngChunkTrail {
 public:
  void read(std::span<const std::uint8_t> bytes) noexcept;
  // The offset of the header of the chunk that holds the last byte read; 0 within the signature.
  std::uint64_t current_chunk() const noexcept { return current_; }

 private:
  std::uint64_t offset_ = 0;  // bytes read
  std::uint64_t next_ = 8;    // where the next chunk begins
  std::uint64_t current_ = 0;
  std::uint32_t length_ = 0;  // of the chunk at next_, while its length field is read
  unsigned length_bytes_ = 0;
};

// The data of the first eXIf chunk that follows the image data of the PNG open as `file`, at
// most its first 64 KiB (the orientation sits in the first IFD); empty when there is none.
// libpng reaches such a chunk only by inflating the rest of the compressed stream first: this
// walks over the chunks' headers instead, reading nothing else, from the header at offset
// `from`: that of a chunk of image data, or any before it. Moves the file's position.
std::vector<std::uint8_t> png_late_exif(std::FILE* file, std::uint64_t from);

}  // namespace quillmere::imaging
