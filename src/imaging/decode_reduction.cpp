/*
 * Picks the largest power-of-two reduction up to 8 whose rounded-up sides stay at least twice the
 * fitted target.
 */
#include "imaging/decode_reduction.hpp"

namespace quillmere::imaging {

std::uint32_t decode_reduction(Size stored, std::uint32_t fit_limit) noexcept {
  if (!needs_fit(stored, fit_limit)) return 1;
  const Size target = fit_size(stored, fit_limit);
  const std::uint64_t min_width = std::uint64_t{target.width} * 2;
  const std::uint64_t min_height = std::uint64_t{target.height} * 2;
  std::uint32_t chosen = 1;
  for (std::uint32_t denom = 2; denom <= 8; denom *= 2) {
    // A reduced side is rounded up, as the decoder does.
    const std::uint64_t width = (std::uint64_t{stored.width} + denom - 1) / denom;
    const std::uint64_t height = (std::uint64_t{stored.height} + denom - 1) / denom;
    // For 4000 x 3000 with a 500 x 375 target, reductions 2 and 4 pass, and 8 (500 x 375) breaks
    // the loop.
    if (width < min_width || height < min_height) break;
    chosen = denom;
  }
  return chosen;
}

}  // namespace quillmere::imaging
