/*
 * Checks, repairs, counts and cuts UTF-8 byte strings. valid_sequence is the shared decoding step:
 * is_valid stops at the first sequence it rejects, and to_valid_lossy swaps each rejected run for
 * U+FFFD. count_scalars and prefix_scalars assume valid input and only look at whether each byte
 * is a continuation byte. append_code_point encodes one code point into one to four bytes.
 */
#include "core/utf8.hpp"

namespace quillmere::utf8 {
namespace {

// Length of the valid sequence starting at `i`, or 0 when the bytes there are not one.
// On failure `invalid_len` is the length of the maximal invalid subsequence (at least 1).
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& invalid_len) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  invalid_len = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // Narrowing the second byte's range rejects overlong forms (E0 needs A0 or above, F0 needs 90
    // or above), surrogates (ED stops at 9F) and values above U+10FFFF (F4 stops at 8F).
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A sequence cut short by the end of the input is invalid, and the bytes it has so far form
    // the invalid run.
    if (i + k >= s.size()) return 0;
    const unsigned char b = byte(i + k);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Each continuation byte that fits makes the invalid run one longer. For example, E2 82 41
    // fails at 41 with invalid_len 2, so the lossy copy writes one U+FFFD and then keeps the 'A'.
    invalid_len = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid(std::string_view bytes) noexcept {
  std::size_t i = 0;
  std::size_t bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = valid_sequence(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  std::size_t bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = valid_sequence(bytes, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skipping only the invalid run, never less than one byte, always moves forward and leaves
      // the next lead byte to be decoded again.
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::size_t count_scalars(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char c : text) {
    // Every byte outside 0x80–0xBF starts a sequence, so in valid text this count is the number of
    // scalars.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string_view prefix_scalars(std::string_view text, std::size_t count) noexcept {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Stops just before the lead byte of scalar number count + 1. A count of 0 gives the empty
      // prefix, and a count at or above the total gives the whole text.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

void append_code_point(std::string& out, char32_t cp) {
  const auto put = [&](unsigned v) { out.push_back(static_cast<char>(static_cast<unsigned char>(v))); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    // For example, cp 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

}  // namespace quillmere::utf8
