/*
 * Checks a decoder's header-time plan against byte limits before it allocates anything large.
 * admit tries three checks in turn and returns the first refusal as text: the full decoded size
 * against limit_, then the working memory against working_limit of that size, then the caller's
 * after_ check.
 */
#include "imaging/memory_budget.hpp"

namespace quillmere::imaging {
namespace {

constexpr std::uint64_t kWorkingTables = 16ULL * 1024 * 1024;

// a x b, or nullopt when it does not fit in 64 bits.
std::optional<std::uint64_t> mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t product = 0;
  // The GCC/Clang builtin reports overflow instead of wrapping, so a huge header cannot pass as a
  // small product.
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::string bytes_text(std::optional<std::uint64_t> bytes) {
  return bytes ? std::to_string(*bytes) + " bytes" : std::string("more than 2^64 bytes");
}

}  // namespace

std::optional<std::uint64_t> full_decoded_bytes(const DecodePlan& plan) noexcept {
  const auto pixels = mul(plan.width, plan.height);
  // For example, 6000 x 4000 x 3 gives 72,000,000; an overflow in either product gives nullopt.
  return pixels ? mul(*pixels, plan.bytes_per_pixel) : std::nullopt;
}

std::uint64_t working_limit(std::uint64_t decoded_bytes) noexcept {
  const auto tripled = mul(decoded_bytes, 3);
  // Saturates instead of wrapping. For example, 1,000,000 decoded bytes allow 3,000,000 +
  // 16,777,216 = 19,777,216. A size too large for the allowance gives UINT64_MAX, which no working
  // size exceeds.
  return tripled && *tripled <= UINT64_MAX - kWorkingTables ? *tripled + kWorkingTables : UINT64_MAX;
}

std::optional<std::string> MemoryBudget::admit(const DecodePlan& plan) const {
  const std::string subject =
      "decoding an image of " + std::to_string(plan.width) + "x" + std::to_string(plan.height) + " needs ";
  const auto decoded = full_decoded_bytes(plan);
  // An overflowed size is refused too, so *decoded is read only when it holds a value.
  if (!decoded || *decoded > limit_) {
    return subject + bytes_text(decoded) + " for its pixels, above the limit of " + std::to_string(limit_) +
           " bytes a decoder may allocate";
  }
  const std::uint64_t working = working_limit(*decoded);
  if (plan.working_bytes > working) {
    return subject + std::to_string(plan.working_bytes) + " bytes of working memory, above the limit of " +
           std::to_string(working) + " bytes that its " + std::to_string(*decoded) + " bytes of pixels allow";
  }
  // The caller's check runs only once both size checks have passed.
  if (after_) return after_(plan);
  return std::nullopt;
}

std::optional<std::string> MemoryBudget::admit_file(std::uint64_t bytes) const {
  // A file exactly at the limit is admitted.
  if (bytes <= limit_) return std::nullopt;
  return "decoding needs " + std::to_string(bytes) + " bytes for the file, above the limit of " +
         std::to_string(limit_) + " bytes a decoder may allocate";
}

}  // namespace quillmere::imaging
