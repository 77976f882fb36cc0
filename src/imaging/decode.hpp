#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "imaging/image.hpp"
#include "imaging/memory_budget.hpp"
#include "imaging/orientation.hpp"

namespace quillmere::imaging {

// Told about an image's rows while a decoder writes them, so that work on them can start
// before the last row is in. Only decoders that write rows top to bottom in one pass (JPEG)
// call it; for others the caller works on the finished image.
class RowListener {
 public:
  // Before the first row is written: the rows being filled, the stored size before any
  // reduction and the reduction (as in DecodedImage). A listener may give the memory of rows
  // it is done with back to the system (discard_pages); the decoded image's pixels are then
  // not for use.
  virtual void started(RasterRows<std::uint8_t> rows, std::uint32_t full_width, std::uint32_t full_height,
                       std::uint32_t reduction) noexcept = 0;
  // Rows [0, rows) are written.
  virtual void written(std::uint32_t rows) noexcept = 0;
  // The decoder is done with the rows, complete or not; the listener's work on them must be
  // over when this returns, as the rows may then be freed.
  virtual void ended() noexcept = 0;

 protected:
  ~RowListener() = default;
};

struct DecodeOptions {
  // When not 0, the caller fits the image within fit_limit x fit_limit afterwards; a decoder
  // may then hand back a reduced image (JPEG DCT scaling) by decode_reduction.
  std::uint32_t fit_limit = 0;
  RowListener* listener = nullptr;
};

struct DecodedImage {
  Image image;                       // as stored, not yet turned upright
  Orientation orientation = Orientation::Normal;
  // The stored size before any reduction; equal to the image's size when none was made.
  std::uint32_t full_width = 0;
  std::uint32_t full_height = 0;
  // The reduction the decoder made: the image holds full / reduction pixels on each axis as a
  // real number, its last row and column covering what remains.
  std::uint32_t reduction = 1;
};

// Decodes an image file with the decoder chosen by the file name's extension (compared
// without regard to ASCII case; the content is never sniffed): jpg/jpeg/jpe/jfif, png,
// webp, tif/tiff. The error is the display text of the failure: the operating system's text
// when the file cannot be opened, otherwise the decoder's. Each decoder has `budget` admit its
// plan (MemoryBudget::admit) from the header, before allocating, and fails when it is refused.
std::expected<DecodedImage, std::string> decode_image_file(const std::string& path, DecodeOptions options,
                                                           MemoryBudget& budget);
std::expected<DecodedImage, std::string> decode_image_file(const std::string& path,
                                                           DecodeOptions options = {});

}  // namespace quillmere::imaging
