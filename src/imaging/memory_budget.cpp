#include "imaging/memory_budget.hpp"

namespace quillmere::imaging {
namespace {

// a x b + c, or nullopt when it does not fit in 64 bits.
std::optional<std::uint64_t> mul_add(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept {
  std::uint64_t product = 0;
  std::uint64_t sum = 0;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return std::nullopt;
  return sum;
}

}  // namespace

std::optional<std::string> MemoryBudget::charge_image(std::uint64_t width, std::uint64_t height,
                                                      std::uint64_t bytes_per_pixel, std::uint64_t bytes_per_row,
                                                      std::uint64_t fixed) {
  const auto pixels = mul_add(width, height, 0);
  const auto pixel_bytes = pixels ? mul_add(*pixels, bytes_per_pixel, 0) : std::nullopt;
  const auto row_bytes = mul_add(height, bytes_per_row, fixed);
  std::optional<std::uint64_t> total;
  if (pixel_bytes && row_bytes) total = mul_add(*pixel_bytes, 1, *row_bytes);
  if (total && *total <= remaining()) {
    used_ += *total;
    return std::nullopt;
  }
  const std::string size = "image of " + std::to_string(width) + "x" + std::to_string(height);
  const std::string needs = pixel_bytes ? std::to_string(*pixel_bytes) + " bytes" : "more than 2^64 bytes";
  return size + " needs " + needs + " for its pixels and " +
         (total ? std::to_string(*total) + " bytes" : std::string("more than 2^64 bytes")) +
         " to decode, above the limit of " + std::to_string(limit_) + " bytes per photo";
}

}  // namespace quillmere::imaging
