#pragma once

#include <cstdint>
#include <cstdio>

namespace quillmere::imaging {

// The scans (SOS markers) of the JPEG open as `file`, counted from its markers alone: each
// marker segment is passed over by its length and entropy-coded data up to the next marker,
// so nothing is decoded. Counting ends at the end of the image or of the file, or as soon as
// the count passes `most`. Reads at absolute offsets, leaving the file's position and stdio
// buffer as they are.
std::uint32_t count_jpeg_scans(std::FILE* file, std::uint32_t most);

}  // namespace quillmere::imaging
