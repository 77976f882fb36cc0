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

DecodeResult decode_jpeg(std::FILE* file, DecodeOptions options, MemoryBudget& budget);
DecodeResult decode_png(std::FILE* file, MemoryBudget& budget);
DecodeResult decode_webp(std::FILE* file, MemoryBudget& budget);
DecodeResult decode_tiff(std::FILE* file, const std::string& name, MemoryBudget& budget);

}  // namespace quillmere::imaging::codecs
