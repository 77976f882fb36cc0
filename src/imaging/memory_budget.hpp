#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quillmere::imaging {

// What a decoder may allocate for one image's pixels: 512 MiB.
inline constexpr std::uint64_t kMaxDecodeBytes = 512ULL * 1024 * 1024;

// What a decoder has learnt from a file's header before it allocates anything large.
struct DecodePlan {
  std::uint32_t width = 0;            // the file's own size, before any reduction
  std::uint32_t height = 0;
  std::uint64_t bytes_per_pixel = 0;  // of the decoded pixels
  std::uint64_t pixel_bytes = 0;      // the raster it allocates: less than the full size when reduced
  std::uint64_t working_bytes = 0;    // its working memory besides the raster (row tables, strip
                                      // buffers, coefficient arrays, the library's own rows and
                                      // what it holds of the file's header)
};

// width x height x bytes per pixel, or nullopt when that does not fit in 64 bits.
std::optional<std::uint64_t> full_decoded_bytes(const DecodePlan& plan) noexcept;

// The working memory a decoder may take for an image of `decoded_bytes`: three times its
// pixels (a progressive 4:4:4 CMYK JPEG keeps 8 bytes of coefficients for each 3 bytes of
// RGB it yields) and 16 MiB for tables and rows.
std::uint64_t working_limit(std::uint64_t decoded_bytes) noexcept;

// The check one image's decode passes once, from its header, before it allocates anything
// large. The file's full decoded size (width x height x the decoder's bytes per pixel) is
// held against the limit, whatever size it is decoded at; the decoder's working memory is
// not charged to that limit but bounded by working_limit of the decoded size; then the
// caller's own check of what follows the decode, when given.
class MemoryBudget {
 public:
  // Given the plan, the caller's refusal of the work after the decode, or nullopt.
  using AfterDecode = std::function<std::optional<std::string>(const DecodePlan&)>;

  explicit MemoryBudget(std::uint64_t limit = kMaxDecodeBytes, AfterDecode after = {})
      : limit_(limit), after_(std::move(after)) {}

  // nullopt when the image may be decoded; otherwise the refusal, naming the file's width and
  // height, what it needs and the limit it passes.
  [[nodiscard]] std::optional<std::string> admit(const DecodePlan& plan) const;
  // A file the decoder holds whole before it can read the header: refused above the limit.
  [[nodiscard]] std::optional<std::string> admit_file(std::uint64_t bytes) const;

  std::uint64_t limit() const noexcept { return limit_; }

 private:
  std::uint64_t limit_;
  AfterDecode after_;
};

}  // namespace quillmere::imaging
