/*
 * Walks a TIFF's strips or tiles for libtiff's RGBA conversion. `of` reads the block geometry from
 * the open TIFF and the plane layout from the begun converter, and `working_bytes` sizes the
 * buffers the walk needs. `convert` decodes each block once, with every plane it reads placed back
 * to back in one buffer, then feeds the converter's put routine chunk by chunk into a packed
 * buffer that it hands to the sink. The object keeps the TIFF pointer, so the TIFF and the
 * converter must stay open for `convert`.
 */
#include "imaging/tiff_rgba_blocks.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace quillmere::imaging::codecs {
namespace {

// Rows put at a time: a multiple of every vertical YCbCr subsampling (1, 2, 4).
constexpr std::uint32_t kChunkRows = 64;

// The tables TIFFRGBAImageBegin allocates: at most the 64 KiB map from unassociated to
// associated alpha and the 64 KiB map from 16 to 8 bits, and one colour table (CIE L*a*b
// 18 KiB; palette or bilevel maps, YCbCr tables: 12 KiB at most).
constexpr std::uint64_t kConversionTables = 2 * 65536 + 32 * 1024;

}  // namespace

// Refused when the converter has no put routine. For strips a block spans the full image width and
// the rows per strip, clamped to 1..height so a defaulted or oversized value still gives whole
// bands; e.g. 10000 rows per strip on a 300-row image gives blocks of 300 rows.
std::expected<TiffRgbaBlocks, std::string> TiffRgbaBlocks::of(TIFF* tiff, const TIFFRGBAImage& converter) {
  if (converter.put.any == nullptr) return std::unexpected(std::string("TIFF: no conversion for this layout"));
  TiffRgbaBlocks blocks;
  blocks.tiff_ = tiff;
  blocks.tiled_ = TIFFIsTiled(tiff) != 0;
  const std::uint32_t width = converter.width;
  const std::uint32_t height = converter.height;
  if (blocks.tiled_) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blocks.block_width_);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blocks.block_height_);
    // Tile width is capped at the int32 maximum because `convert` passes the tile's pixels past
    // the right edge as a signed 32-bit skip.
    constexpr auto kMaxSide = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (blocks.block_width_ == 0 || blocks.block_height_ == 0 || blocks.block_width_ > kMaxSide) {
      return std::unexpected(std::string("TIFF: invalid tile size"));
    }
    blocks.plane_bytes_ = TIFFTileSize64(tiff);
  } else {
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    blocks.block_width_ = width;
    blocks.block_height_ = std::clamp<std::uint32_t>(rows_per_strip, 1, height);
    blocks.plane_bytes_ = TIFFStripSize64(tiff);
  }
  if (blocks.plane_bytes_ == 0) return std::unexpected(std::string("TIFF: invalid strip or tile size"));
  // With separate planes, the planes the conversion reads are checked against the samples per
  // pixel, so `convert` never asks for a plane the file lacks; e.g. RGB with alpha needs 4
  // samples.
  if (converter.isContig == 0) {
    const std::uint16_t photometric = converter.photometric;
    const bool one_colour = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                            photometric == PHOTOMETRIC_PALETTE;
    blocks.colour_planes_ = one_colour ? 1 : 3;
    // For CMYK the conversion reads its fourth plane as alpha.
    blocks.alpha_plane_ = converter.alpha != 0;
    if (blocks.planes() > converter.samplesperpixel) {
      return std::unexpected(std::string("TIFF: missing sample planes"));
    }
  }
  // A chunk is at most 64 rows, the block's height and the image's height, and the block's or
  // image's width across, which bounds the packed buffer to chunk_cols_ x chunk_rows_ values.
  blocks.chunk_rows_ = std::min({kChunkRows, blocks.block_height_, height});
  blocks.chunk_cols_ = std::min(blocks.block_width_, width);
  return blocks;
}

std::uint64_t TiffRgbaBlocks::working_bytes() const noexcept {
  // e.g. a 256x256 tile of 3 contiguous 8-bit samples: 196608 for the block, 256 x 64 x 4 = 65536
  // for the chunk, plus 163840 for the tables, 425984 in all.
  return plane_bytes_ * planes() + std::uint64_t{chunk_cols_} * chunk_rows_ * sizeof(std::uint32_t) + kConversionTables;
}

bool TiffRgbaBlocks::convert(TIFFRGBAImage& converter, const Sink& sink) const {
  const std::uint16_t planes = this->planes();
  std::vector<std::uint8_t> block(plane_bytes_ * planes);
  std::vector<std::uint32_t> packed(std::size_t{chunk_cols_} * chunk_rows_);
  const auto plane_size = static_cast<tmsize_t>(plane_bytes_);
  const std::uint32_t width = converter.width;
  const std::uint32_t height = converter.height;
  // Blocks are walked in stored order, top row of blocks first; for strips the inner loop runs
  // once, since block_width_ is the image width.
  for (std::uint32_t top = 0; top < height; top += block_height_) {
    for (std::uint32_t left = 0; left < width; left += block_width_) {
      for (std::uint16_t plane = 0; plane < planes; ++plane) {
        std::uint8_t* data = block.data() + plane * plane_bytes_;
        // Each plane is decoded into its own plane_bytes_ slot of the shared buffer; the strip or
        // tile index is computed from the block's top-left pixel and the plane.
        const tmsize_t got = tiled_ ? TIFFReadEncodedTile(tiff_, TIFFComputeTile(tiff_, left, top, 0, plane), data, plane_size)
                                    : TIFFReadEncodedStrip(tiff_, TIFFComputeStrip(tiff_, top, plane), data, plane_size);
        if (got < 0) return false;
      }
      // Edge blocks are trimmed to the image; e.g. width 1000 with 256-wide tiles leaves the last
      // column 232 cols and a skip of 24.
      const std::uint32_t cols = std::min(block_width_, width - left);
      const std::uint32_t rows = std::min(block_height_, height - top);
      const auto skip = static_cast<std::int32_t>(block_width_ - cols);  // pixels of the tile past the image's right edge
      for (std::uint32_t row = 0; row < rows; row += chunk_rows_) {
        const std::uint32_t count = std::min(chunk_rows_, rows - row);
        // Where the chunk starts in each plane; exact for subsampled YCbCr, as chunks start at a
        // multiple of its vertical subsampling.
        const std::uint64_t offset = row == 0 ? 0 : tiled_ ? TIFFVTileSize64(tiff_, row) : TIFFVStripSize64(tiff_, row);
        // The conversion stops with false instead of pointing past the decoded plane.
        if (offset >= plane_bytes_) return false;
        std::uint8_t* first = block.data() + offset;
        if (converter.isContig != 0) {
          converter.put.contig(&converter, packed.data(), left, top + row, cols, count, skip, 0, first);
        } else {
          // One-colour separate planes give the put routine the same plane three times; the alpha
          // plane sits after the colour planes in the buffer.
          std::uint8_t* second = colour_planes_ > 1 ? first + plane_bytes_ : first;
          std::uint8_t* third = colour_planes_ > 1 ? first + 2 * plane_bytes_ : first;
          std::uint8_t* alpha = alpha_plane_ ? first + colour_planes_ * plane_bytes_ : nullptr;
          converter.put.separate(&converter, packed.data(), left, top + row, cols, count, skip, 0, first, second, third,
                                 alpha);
        }
        // The packed buffer is reused for every chunk, so the sink must copy what it keeps before
        // it returns.
        sink(left, top + row, cols, count, packed.data());
      }
    }
  }
  return true;
}

}  // namespace quillmere::imaging::codecs
