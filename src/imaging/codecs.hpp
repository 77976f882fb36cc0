#pragma once

// The per-format decoders behind decode_image_file. Each reads an open file from its start.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>

#include "imaging/decode.hpp"

namespace quillmere::imaging::codecs {

using DecodeResult = std::expected<DecodedImage, std::string>;

DecodeResult decode_jpeg(std::FILE* file, DecodeOptions options);
DecodeResult decode_png(std::FILE* file);
DecodeResult decode_webp(std::FILE* file);
DecodeResult decode_tiff(std::FILE* file, const std::string& name);

// The error text when width x height x bytes_per_pixel exceeds kMaxDecodeBytes.
std::optional<std::string> check_decode_size(std::uint64_t width, std::uint64_t height,
                                             std::uint64_t bytes_per_pixel);

}  // namespace quillmere::imaging::codecs
