#pragma once

#include <cstddef>

namespace quillmere::face {

// Level pixels the face search resamples and codes at once by default, the window's overlap
// included: the largest level of a photo fitted to 2048 px (4096 x 2730) is held whole, so
// bands, and the overlap rows they code twice, are left to larger photos.
inline constexpr std::size_t kBandPixels = std::size_t{4096} * 4096;

}  // namespace quillmere::face
