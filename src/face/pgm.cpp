/*
 * Loads a whole binary PGM file into memory and turns it into a GreyPicture: the P5 magic and
 * three header numbers are checked, then exactly width times height bytes after the header are
 * copied, and any bytes beyond them are ignored. Each failure comes back as a message naming the
 * path.
 */
#include "face/pgm.hpp"

#include <cctype>
#include <cstdio>
#include <memory>

namespace quillmere::face {
namespace {

// Reads the next header number, skipping whitespace and comments.
bool header_number(const std::string& data, std::size_t& at, long& value) {
  while (at < data.size()) {
    if (data[at] == '#') {
      while (at < data.size() && data[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(data[at])) != 0) {
      ++at;
    } else {
      break;
    }
  }
  const std::size_t start = at;
  value = 0;
  // At most nine digits are taken, which keeps the value below 10^9 so it fits even a 32-bit long;
  // any further digits are left for the next call.
  while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])) != 0 && at - start < 9) {
    value = value * 10 + (data[at] - '0');
    ++at;
  }
  return at > start;
}

}  // namespace

std::expected<GreyPicture, std::string> read_pgm(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::unexpected("cannot open " + path);
  std::string data;
  char chunk[65536];
  for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) data.append(chunk, got);
  if (std::ferror(file.get()) != 0) return std::unexpected("cannot read " + path);
  if (data.size() < 2 || data[0] != 'P' || data[1] != '5') return std::unexpected(path + ": not a binary PGM (P5)");
  std::size_t at = 2;
  long width = 0;
  long height = 0;
  long maxval = 0;
  if (!header_number(data, at, width) || !header_number(data, at, height) || !header_number(data, at, maxval)) {
    return std::unexpected(path + ": malformed PGM header");
  }
  if (width <= 0 || height <= 0 || maxval != 255) return std::unexpected(path + ": unsupported PGM size or depth");
  // Exactly one whitespace byte must separate maxval from the pixels, so a comment placed there is
  // rejected.
  if (at >= data.size() || std::isspace(static_cast<unsigned char>(data[at])) == 0) {
    return std::unexpected(path + ": malformed PGM header");
  }
  ++at;
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Here at is at most data.size(), so the subtraction cannot wrap; a 640x480 picture needs 307200
  // bytes.
  if (data.size() - at < count) return std::unexpected(path + ": truncated PGM data");
  GreyPicture picture{static_cast<int>(width), static_cast<int>(height), {}};
  picture.pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(at + count));
  return picture;
}

}  // namespace quillmere::face
