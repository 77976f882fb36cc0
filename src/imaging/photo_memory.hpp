#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imaging/mark_placement.hpp"
#include "imaging/memory_budget.hpp"
#include "imaging/resample.hpp"

namespace quillmere::imaging {

// What one photo's processing may hold at once: 2 GiB. A 151 MP RGB photo kept at its size
// needs about 1.1 GB (1.2 GB with a face search); what passes the bound is a photo of a few
// bytes per pixel and several hundred megapixels kept at its size (a grey PNG of 23000 x 23000,
// whose RGBA copy alone is 2.1 GB), or a face search on a photo kept at a width of tens of
// thousands of pixels and some 300 MP (grey, 65500 x 4646).
inline constexpr std::uint64_t kMaxPhotoBytes = 2ULL * 1024 * 1024 * 1024;

// What follows a photo's decode.
struct PhotoWork {
  std::uint32_t max_dimension = 0;  // the fit (0: kept at its size)
  float mark_scale = 1.0F;          // the mark's box as a share of each side, 0..1
  const AutoPlacer* placer = nullptr;  // studies the fitted photo (nullptr: none)
};

// The most a photo's processing holds at once, estimated from its decoder's plan: the largest
// of its stages, each holding what the pipeline holds together at that point (the decode with
// its working memory, and the copy fitted beside it with the fit's; the fitted photo and its
// upright copy; the fitted photo and the placer's study of it; the fitted photo, its RGBA copy
// and the mark; the RGBA photo and its JPEG). What the placer keeps after its study is held
// through the stages that follow it.
std::uint64_t photo_peak_bytes(const DecodePlan& plan, const PhotoWork& work) noexcept;

// nullopt when the photo's peak is within `limit`; otherwise the refusal naming the photo's
// size, its peak and the limit.
std::optional<std::string> photo_memory_refusal(const DecodePlan& plan, const PhotoWork& work,
                                                std::uint64_t limit = kMaxPhotoBytes);

// What the photo holds while its mark is drawn: the fitted photo of `bytes_per_pixel`, its
// RGBA copy and the `placer_kept` bytes its placer still holds.
std::uint64_t marked_photo_bytes(Size fitted, std::uint64_t bytes_per_pixel, std::uint64_t placer_kept) noexcept;

// What drawing a logo holds at once: the `held` bytes of the photo, the logo decoded with its
// decoder's working memory, an 8-bit copy of it (made only of 16-bit samples, counted for
// any), the RGBA mark of `mark` size and the working memory of the resize to it (on any thread
// count: resize_working_bytes).
std::uint64_t logo_peak_bytes(const DecodePlan& logo, Size mark, std::uint64_t held) noexcept;

// nullopt when the logo's peak beside the `held` bytes of the photo is within `limit`;
// otherwise the refusal naming the logo's size, the mark's, the peak and the limit.
std::optional<std::string> logo_memory_refusal(const DecodePlan& logo, Size mark, std::uint64_t held,
                                               std::uint64_t limit = kMaxPhotoBytes);

}  // namespace quillmere::imaging
