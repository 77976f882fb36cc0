/*
 * Locale-free ASCII case folding and comparison; bytes outside the two letter ranges, UTF-8 bytes
 * included, pass through unchanged.
 */
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// ASCII case rules, independent of the locale: only 'A'..'Z' and 'a'..'z' change.
constexpr char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Lengths are compared first, then each byte is lowered, so "JPG" and "jpg" match but "é" and "É"
// do not.
constexpr bool ascii_equals_ignore_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace quillmere
