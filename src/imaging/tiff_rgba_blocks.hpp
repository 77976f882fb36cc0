#pragma once

// libtiff's RGBA conversion driven one strip or tile at a time. libtiff's own reader
// (TIFFRGBAImageGet) decodes every strip or tile that a call touches from its start, so reading
// an image in bands of rows decodes a tall strip or tile once per band. Here each block is
// decoded once into a buffer of its own and handed to the conversion's put routine in chunks of
// rows: the work is linear in the pixels, and what is held besides the output is one decoded
// block and one chunk of packed pixels.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include <tiffio.h>

namespace quillmere::imaging::codecs {

class TiffRgbaBlocks {
 public:
  // The blocks of the image that `converter` was begun on, or why they cannot be walked.
  static std::expected<TiffRgbaBlocks, std::string> of(TIFF* tiff, const TIFFRGBAImage& converter);

  // What converting holds besides the output and libtiff's raw block: the decoded block (each
  // plane the conversion reads, for separate planes), the chunk of packed pixels and the
  // conversion's own tables.
  std::uint64_t working_bytes() const noexcept;

  // Converted pixels: `cols` x `rows` packed ABGR values (TIFFGetR ...) for the image area at
  // (x, y), row after row.
  using Sink = std::function<void(std::uint32_t x, std::uint32_t y, std::uint32_t cols, std::uint32_t rows,
                                  const std::uint32_t* packed)>;
  // Decodes each block once and hands its pixels to `sink` in stored order, without flipping.
  // false when libtiff cannot decode a block (its error handler holds the reason).
  bool convert(TIFFRGBAImage& converter, const Sink& sink) const;

 private:
  TiffRgbaBlocks() = default;
  // The planes read for each block: 1 when contiguous.
  std::uint16_t planes() const noexcept { return static_cast<std::uint16_t>(colour_planes_ + (alpha_plane_ ? 1 : 0)); }

  TIFF* tiff_ = nullptr;
  bool tiled_ = false;
  std::uint32_t block_width_ = 0;   // image width for strips
  std::uint32_t block_height_ = 0;  // rows per strip, at most the image height, for strips
  std::uint64_t plane_bytes_ = 0;   // one decoded block of one plane (of all samples when contiguous)
  std::uint16_t colour_planes_ = 1; // separate planes: 1 (grey, palette) or 3; 1 when contiguous
  bool alpha_plane_ = false;        // separate planes: one more plane read after the colour ones
  std::uint32_t chunk_rows_ = 0;
  std::uint32_t chunk_cols_ = 0;
};

}  // namespace quillmere::imaging::codecs
