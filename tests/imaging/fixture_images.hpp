#pragma once

// Writers for small test images in every decoded format, with an optional EXIF orientation.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/image.hpp"

namespace quillmere::testing {

// An EXIF block ("Exif\0\0" + TIFF structure) whose IFD0 holds only the orientation tag.
std::vector<std::uint8_t> exif_with_orientation(unsigned orientation, bool big_endian = false);

// Grey (1 channel) or RGB (3 channels) JPEG at quality 95, with EXIF in APP1 when given.
void write_jpeg(const std::filesystem::path& path, const imaging::Raster8& pixels,
                const std::vector<std::uint8_t>& exif = {});
// How a progressive JPEG is written: libjpeg's standard script (that of cjpeg -progressive)
// unless `scans` asks for a valid script of exactly that many scans.
struct ProgressiveJpeg {
  bool subsampled = false;  // colour at 4:2:0 rather than 4:4:4
  bool optimized = false;   // Huffman tables made for the image
  int scans = 0;
  bool restarts = false;    // a restart marker after every MCU row
};
// The same as a progressive JPEG, by default without chroma subsampling (4:4:4).
void write_progressive_jpeg(const std::filesystem::path& path, const imaging::Raster8& pixels,
                            const ProgressiveJpeg& how = {});
// A large JPEG of one RGB colour, written row by row so that no raster of its size is held:
// baseline or progressive, with 4:2:0 or 4:4:4 chroma.
struct JpegForm {
  bool progressive = false;
  bool subsampled = true;
};
void write_solid_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& rgb, JpegForm form);
// A CMYK JPEG (Adobe convention: inverted inks) of an RGB raster converted naively.
void write_cmyk_jpeg(const std::filesystem::path& path, const imaging::Raster8& rgb,
                     std::optional<ProgressiveJpeg> progressive = std::nullopt);

// PNG of an 8- or 16-bit image of 1 to 4 channels, optionally interlaced, with an eXIf chunk
// (TIFF structure without the "Exif" header) when exif is given.
void write_png(const std::filesystem::path& path, const imaging::Image& image,
               const std::vector<std::uint8_t>& exif = {}, bool interlaced = false);
// A large PNG of one colour (`pixel`: 1 to 4 samples of `bits` 8 or 16), written row by row
// and quickly compressed, so that no raster of its size is ever held.
void write_solid_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                     const std::vector<std::uint16_t>& pixel);
// A 2-bit palette PNG: palette entries with their alpha (tRNS), indexes one per pixel.
void write_palette_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       const std::vector<std::uint32_t>& rgba_palette, const std::vector<std::uint8_t>& indexes);

// Lossless WebP of an RGB or RGBA raster, with an EXIF chunk when given.
void write_webp(const std::filesystem::path& path, const imaging::Raster8& pixels,
                const std::vector<std::uint8_t>& exif = {});

// An animated WebP of the given RGBA frames (100 ms each), lossless.
void write_animated_webp(const std::filesystem::path& path, const std::vector<imaging::Raster8>& frames);

enum class TiffLayout { Interleaved, Palette, Cmyk, Planar, YCbCrJpeg };
// TIFF of an 8- or 16-bit image with the orientation tag when given. The layouts other than
// Interleaved take an 8-bit RGB raster (palette: at most 256 distinct colours).
void write_tiff(const std::filesystem::path& path, const imaging::Image& image,
                std::optional<unsigned> orientation = std::nullopt, TiffLayout layout = TiffLayout::Interleaved);

// A PNG file of the signature and these chunks, each with its CRC (a wrong one if bad_crc).
struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
  bool bad_crc = false;
};
std::vector<std::uint8_t> png_of_chunks(const std::vector<PngChunk>& chunks);
// The data of an IHDR chunk, not interlaced.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                                     std::uint8_t colour);
// The compressed stream of an 8-bit raster's rows in two parts: the rows, flushed to a byte
// boundary, and then `more` zero bytes and the stream's end. The first part alone is a
// stream that goes on after the rows.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> png_stream_with_more(const imaging::Raster8& pixels,
                                                                                     std::size_t more);

// A large TIFF of one colour (`pixel`: 1 to 4 samples of `bits` 8 or 16) stored as a single
// Deflate strip, written row by row.
void write_solid_tiff(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                      const std::vector<std::uint16_t>& pixel);

// A TIFF of noise in any layout libtiff writes. Numbers are libtiff's tag values. Alpha, when
// the last sample is one, is 0 or full (8-bit samples), so that it survives premultiplying.
struct TiffBlocks {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t photometric = 1;     // PHOTOMETRIC_MINISBLACK
  std::uint16_t bits = 8;
  std::uint16_t samples = 1;
  bool separate = false;             // one plane per sample
  std::uint16_t compression = 8;     // COMPRESSION_ADOBE_DEFLATE
  std::uint32_t rows_per_strip = 0;  // 0: one strip of the whole image
  std::uint32_t tile_width = 0;      // not 0: tiles instead of strips
  std::uint32_t tile_height = 0;
  std::uint16_t alpha = 0;           // EXTRASAMPLE_* of the last sample; 0: no extra sample
  std::uint16_t subsampling = 0;     // YCbCr: horizontal << 4 | vertical; 0: the default
};
void write_noise_tiff(const std::filesystem::path& path, const TiffBlocks& layout);

// A PNG whose header claims width x height at `bits` per sample of colour type `colour`; its
// image data is one empty deflate block.
std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                                       std::uint8_t colour);

// A filled raster.
imaging::Raster8 solid(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixel);

// Reads a whole file.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace quillmere::testing
