#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>

#include <tiffio.h>

namespace quillmere::imaging {

// For a TIFF whose strips or tiles are JPEG streams (compression 7), read before libtiff
// decodes any of them: each one's scans held to the JPEG limits (jpeg_scan_refusal) from its
// markers in `file`, and what libjpeg holds while it decodes the costliest one (libtiff decodes
// one at a time). 0 for any other compression; the refusal naming the strip or tile otherwise.
std::expected<std::uint64_t, std::string> tiff_jpeg_working_bytes(TIFF* tiff, std::FILE* file);

}  // namespace quillmere::imaging
