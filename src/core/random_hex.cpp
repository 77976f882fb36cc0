/*
 * Builds a 16-digit lower-case hex name part from two draws of the system's random device.
 */
#include "core/random_hex.hpp"

#include <cstdint>
#include <random>

#include "core/hex.hpp"

namespace quillmere {

std::string random_hex64() {
  std::random_device device;
  // The first draw fills the upper 32 bits and the second the lower 32.
  const std::uint64_t value = (std::uint64_t{device()} << 32) | std::uint64_t{device()};
  std::string out;
  out.reserve(16);
  for (int shift = 60; shift >= 0; shift -= 4) out += lower_hex_digit(static_cast<unsigned>(value >> shift));
  return out;
}

}  // namespace quillmere
