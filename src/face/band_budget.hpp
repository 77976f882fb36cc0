#pragma once

#include <cstddef>

namespace quillmere::face {

// Level pixels the face search resamples and codes at once by default, the window's overlap
// included: the largest level of a photo fitted to 2048 px (4096 x 2730) is held whole, so
// bands, and the overlap rows they code twice, are left to larger photos.
inline constexpr std::size_t kBandPixels = std::size_t{4096} * 4096;

// Bytes the threads coding a band may hold for their rows at once: a band is coded on as many
// threads as this budget has room for (at least one), whatever the machine has, so what the
// search holds does not depend on the thread count.
inline constexpr std::size_t kCodingBytes = std::size_t{64} << 20;

}  // namespace quillmere::face
