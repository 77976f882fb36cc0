#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace quillmere::face {

// An owned 8-bit grey picture, rows stored contiguously.
struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a binary PGM (P5, maxval 255) file.
std::expected<GreyPicture, std::string> read_pgm(const std::string& path);

}  // namespace quillmere::face
