// The EXIF orientation reader on raw EXIF blocks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/orientation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static_cast<void>(quillmere::imaging::orientation_from_exif(std::span(data, size)));
  return 0;
}
