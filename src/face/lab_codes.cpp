/*
 * Computes 8-bit LAB codes from a grey image in three passes over rows: triple_sums adds three
 * pixels across, block_sums adds three triple-sum rows down to give 3x3 block sums, and
 * lab_code_row compares each centre block with its eight neighbours three pixels away. Every sum
 * fits int16, at most 9 × 255 = 2295.
 */
#include "face/lab_codes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmere::face {

void triple_sums(const std::uint8_t* row, std::size_t width, std::int16_t* out) noexcept {
  // Testing c + 2 < width instead of c < width - 2 means a width under 3 writes nothing rather
  // than wrapping around.
  for (std::size_t c = 0; c + 2 < width; ++c) {
    out[c] = static_cast<std::int16_t>(row[c] + row[c + 1] + row[c + 2]);
  }
}

void block_sums(const std::int16_t* t0, const std::int16_t* t1, const std::int16_t* t2, std::size_t count,
                std::int16_t* out) noexcept {
  for (std::size_t c = 0; c < count; ++c) out[c] = static_cast<std::int16_t>(t0[c] + t1[c] + t2[c]);
}

namespace {

std::uint8_t code_at(const std::int16_t* b0, const std::int16_t* b3, const std::int16_t* b6, std::size_t c) noexcept {
  const std::int16_t centre = b3[c + 3];
  return static_cast<std::uint8_t>(
      (centre >= b0[c] ? 0x80U : 0U) | (centre >= b0[c + 3] ? 0x40U : 0U) | (centre >= b0[c + 6] ? 0x20U : 0U) |
      (centre >= b3[c] ? 0x10U : 0U) | (centre >= b3[c + 6] ? 0x08U : 0U) | (centre >= b6[c] ? 0x04U : 0U) |
      (centre >= b6[c + 3] ? 0x02U : 0U) | (centre >= b6[c + 6] ? 0x01U : 0U));
}

#if defined(__SSE2__)
// Eight codes: a bit is set where the neighbour is not greater than the centre.
__m128i codes8(const std::int16_t* b0, const std::int16_t* b3, const std::int16_t* b6, std::size_t c) noexcept {
  auto load = [](const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i centre = load(b3 + c + 3);
  auto bit = [&](const std::int16_t* neighbour, short value) {
    // cmpgt marks lanes where the neighbour exceeds the centre; andnot keeps the bit value in the
    // other lanes, matching the scalar centre >= neighbour test.
    return _mm_andnot_si128(_mm_cmpgt_epi16(load(neighbour), centre), _mm_set1_epi16(value));
  };
  __m128i code = bit(b0 + c, 0x80);
  code = _mm_or_si128(code, bit(b0 + c + 3, 0x40));
  code = _mm_or_si128(code, bit(b0 + c + 6, 0x20));
  code = _mm_or_si128(code, bit(b3 + c, 0x10));
  code = _mm_or_si128(code, bit(b3 + c + 6, 0x08));
  code = _mm_or_si128(code, bit(b6 + c, 0x04));
  code = _mm_or_si128(code, bit(b6 + c + 3, 0x02));
  code = _mm_or_si128(code, bit(b6 + c + 6, 0x01));
  return code;
}
#endif

}  // namespace

void lab_code_row(const std::int16_t* b0, const std::int16_t* b3, const std::int16_t* b6, std::size_t count,
                  std::uint8_t* out) noexcept {
  std::size_t c = 0;
#if defined(__SSE2__)
  for (; c + 16 <= count; c += 16) {
    // Every lane holds at most 0xFF, so the saturating pack keeps the codes unchanged; 16 codes
    // per pass.
    const __m128i packed = _mm_packus_epi16(codes8(b0, b3, b6, c), codes8(b0, b3, b6, c + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), packed);
  }
#endif
  // The scalar path finishes the rest, e.g. count 20: the SSE2 loop covers 0 to 15, this loop 16
  // to 19.
  for (; c < count; ++c) out[c] = code_at(b0, b3, b6, c);
}

}  // namespace quillmere::face
