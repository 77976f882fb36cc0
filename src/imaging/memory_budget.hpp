#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::imaging {

// What a decoder may allocate for one image: 512 MiB.
inline constexpr std::uint64_t kMaxDecodeBytes = 512ULL * 1024 * 1024;

// What one image's decoder may allocate. The decoder charges each large allocation (decoded
// pixels, row tables, its library's working memory, the file it holds) from header facts
// before making it, and fails when the charge does not fit; charges are never given back, so
// the total bounds the decoder's peak. Copies made from the decoded image afterwards are not
// charged here.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit = kMaxDecodeBytes) noexcept : limit_(limit) {}

  // Charges an image of width x height: bytes_per_pixel for each pixel, bytes_per_row for
  // each row and `fixed` once. When it would go above the limit nothing is charged and the
  // text names the image, the bytes of its pixels, the whole charge and the limit.
  [[nodiscard]] std::optional<std::string> charge_image(std::uint64_t width, std::uint64_t height,
                                                        std::uint64_t bytes_per_pixel,
                                                        std::uint64_t bytes_per_row = 0, std::uint64_t fixed = 0);
  // Charges `bytes` held for `what` ("the file"), refused in the same way.
  [[nodiscard]] std::optional<std::string> charge(std::uint64_t bytes, std::string_view what);

  std::uint64_t used() const noexcept { return used_; }
  std::uint64_t remaining() const noexcept { return limit_ - used_; }

 private:
  // Charges `bytes` (nullopt: more than 64 bits hold) when they fit.
  bool fits(std::optional<std::uint64_t> bytes) noexcept;
  // The refusal of `subject` ("decoding ..."), which needs `amounts`.
  std::string refusal(std::string_view subject, const std::string& amounts) const;

  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

}  // namespace quillmere::imaging
