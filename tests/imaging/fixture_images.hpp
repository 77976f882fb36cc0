#pragma once

// Writers for small test images in every decoded format, with an optional EXIF orientation.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "imaging/image.hpp"

namespace quillmere::testing {

// An EXIF block ("Exif\0\0" + TIFF structure) whose IFD0 holds only the orientation tag.
std::vector<std::uint8_t> exif_with_orientation(unsigned orientation, bool big_endian = false);

// Grey (1 channel) or RGB (3 channels) JPEG at quality 95, with EXIF in APP1 when given.
void write_jpeg(const std::filesystem::path& path, const imaging::Raster8& pixels,
                const std::vector<std::uint8_t>& exif = {});
// The same as a progressive JPEG without chroma subsampling (4:4:4).
void write_progressive_jpeg(const std::filesystem::path& path, const imaging::Raster8& pixels);
// A large JPEG of one RGB colour, written row by row so that no raster of its size is held:
// baseline or progressive, with 4:2:0 or 4:4:4 chroma.
struct JpegForm {
  bool progressive = false;
  bool subsampled = true;
};
void write_solid_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& rgb, JpegForm form);
// A CMYK JPEG (Adobe convention: inverted inks) of an RGB raster converted naively.
void write_cmyk_jpeg(const std::filesystem::path& path, const imaging::Raster8& rgb);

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

// A large TIFF of one colour (`pixel`: 1 to 4 samples of `bits` 8 or 16) stored as a single
// Deflate strip, written row by row.
void write_solid_tiff(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                      const std::vector<std::uint16_t>& pixel);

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
