#include "core/json/value_record_reader.hpp"

#include <cmath>
#include <limits>

namespace quillmere {

float to_float32(double value) noexcept {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two rounds up to infinity.
  const double overflow = kMax + std::ldexp(1.0, 103);
  const float sign = std::signbit(value) ? -1.0F : 1.0F;
  if (std::fabs(value) >= overflow) return sign * std::numeric_limits<float>::infinity();
  if (std::fabs(value) > kMax) return sign * std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace quillmere
