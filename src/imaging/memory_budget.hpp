#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere::imaging {

// What the processing of one photo may allocate in all: 512 MiB.
inline constexpr std::uint64_t kMaxDecodeBytes = 512ULL * 1024 * 1024;

// The bytes one photo's processing may hold. Every large allocation of the pipeline (decoded
// pixels, row tables, decoder working memory, resampled rasters) is charged from header facts
// before it is made; charges are never given back, so the total is an upper bound.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit = kMaxDecodeBytes) noexcept : limit_(limit) {}

  // Charges an image of width x height: bytes_per_pixel for each pixel, bytes_per_row for
  // each row and `fixed` once. The error text names the size and the pixel bytes when the
  // charge would go above the limit; nothing is charged then.
  [[nodiscard]] std::optional<std::string> charge_image(std::uint64_t width, std::uint64_t height,
                                                        std::uint64_t bytes_per_pixel,
                                                        std::uint64_t bytes_per_row = 0, std::uint64_t fixed = 0);

  std::uint64_t used() const noexcept { return used_; }
  std::uint64_t remaining() const noexcept { return limit_ - used_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

}  // namespace quillmere::imaging
