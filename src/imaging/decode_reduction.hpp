#pragma once

#include <cstdint>

#include "imaging/resample.hpp"

namespace quillmere::imaging {

// The reduction (1, 2, 4 or 8 on each axis, as JPEG DCT scaling offers) a decoder makes for
// an image of `stored` size that is then fitted within fit_limit x fit_limit: the largest that
// leaves the decoded image at least twice the fitted size on both axes, so that Lanczos3, not
// the decoder's scaled transform, makes the last halving and fine detail stays sharp.
std::uint32_t decode_reduction(Size stored, std::uint32_t fit_limit) noexcept;

}  // namespace quillmere::imaging
