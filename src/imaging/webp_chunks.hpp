#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillmere::imaging {

// The data of the first EXIF chunk of an extended WebP file (one whose VP8X header announces
// EXIF); empty when there is none or the file's chunks are malformed. A walk over the chunk
// headers that keeps nothing.
std::span<const std::uint8_t> webp_exif(std::span<const std::uint8_t> file) noexcept;

// Cuts an animated WebP held in `file` down, in place, to the chunks that its first frame is
// made of: the VP8X and ANIM headers and the first ANMF frame, with the VP8X flags of the chunks
// dropped cleared. A file whose chunks are malformed is left as it is.
void webp_keep_first_frame(std::vector<std::uint8_t>& file) noexcept;

}  // namespace quillmere::imaging
