#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmere::face {

// Horizontal sums of three neighbouring pixels: out[c] = row[c] + row[c+1] + row[c+2] for
// c < width - 2.
void triple_sums(const std::uint8_t* row, std::size_t width, std::int16_t* out) noexcept;

// 3x3 block sums of one row from three consecutive rows of triple sums.
void block_sums(const std::int16_t* t0, const std::int16_t* t1, const std::int16_t* t2, std::size_t count,
                std::int16_t* out) noexcept;

// LAB codes of one row: b0, b3 and b6 are the block-sum rows r, r + 3 and r + 6. Bit 7 to bit 0
// are set when the centre block (b3[c + 3]) is at least the top-left, top, top-right, left,
// right, bottom-left, bottom and bottom-right block.
void lab_code_row(const std::int16_t* b0, const std::int16_t* b3, const std::int16_t* b6, std::size_t count,
                  std::uint8_t* out) noexcept;

}  // namespace quillmere::face
