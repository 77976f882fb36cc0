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

std::string bytes_text(std::optional<std::uint64_t> bytes) {
  return bytes ? std::to_string(*bytes) + " bytes" : std::string("more than 2^64 bytes");
}

}  // namespace

bool MemoryBudget::fits(std::optional<std::uint64_t> bytes) noexcept {
  if (!bytes || *bytes > remaining()) return false;
  used_ += *bytes;
  return true;
}

std::string MemoryBudget::refusal(std::string_view subject, const std::string& amounts) const {
  std::string text = std::string(subject) + " needs " + amounts;
  text += used_ > 0 ? ", which with the " + std::to_string(used_) + " bytes it already holds is" : std::string(",");
  return text + " above the limit of " + std::to_string(limit_) + " bytes a decoder may allocate";
}

std::optional<std::string> MemoryBudget::charge_image(std::uint64_t width, std::uint64_t height,
                                                      std::uint64_t bytes_per_pixel, std::uint64_t bytes_per_row,
                                                      std::uint64_t fixed) {
  const auto pixels = mul_add(width, height, 0);
  const auto pixel_bytes = pixels ? mul_add(*pixels, bytes_per_pixel, 0) : std::nullopt;
  const auto row_bytes = mul_add(height, bytes_per_row, fixed);
  std::optional<std::uint64_t> total;
  if (pixel_bytes && row_bytes) total = mul_add(*pixel_bytes, 1, *row_bytes);
  if (fits(total)) return std::nullopt;
  return refusal("decoding an image of " + std::to_string(width) + "x" + std::to_string(height),
                 bytes_text(pixel_bytes) + " for its pixels and " + bytes_text(total) + " in all");
}

std::optional<std::string> MemoryBudget::charge(std::uint64_t bytes, std::string_view what) {
  if (fits(bytes)) return std::nullopt;
  return refusal("decoding", bytes_text(bytes) + " for " + std::string(what));
}

}  // namespace quillmere::imaging
