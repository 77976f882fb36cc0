#pragma once

namespace quillmere {

// The value of one hexadecimal digit of either case, or -1 for any other character.
constexpr int hex_digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digit of the low four bits of `value`, in lower or upper case.
constexpr char lower_hex_digit(unsigned value) noexcept { return "0123456789abcdef"[value & 0xFU]; }
constexpr char upper_hex_digit(unsigned value) noexcept { return "0123456789ABCDEF"[value & 0xFU]; }

}  // namespace quillmere
