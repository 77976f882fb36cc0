#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "imaging/image.hpp"

namespace quillmere::imaging {

inline constexpr int kJpegQuality = 90;

// Baseline JPEG with a JFIF header at the given quality, from the red, green and blue
// channels of an 8-bit RGBA image (alpha dropped, never composited). No metadata is written.
// Sides must lie within what the encoder accepts (1..65500); the error is the encoder's text.
std::expected<std::vector<std::uint8_t>, std::string> encode_jpeg_rgba(const Raster8& rgba,
                                                                       int quality = kJpegQuality);

}  // namespace quillmere::imaging
