// Reply text decoding: the first line is the Content-Type, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/charset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) {
    static_cast<void>(quillmere::http::decode_body_text(input, std::nullopt));
    return 0;
  }
  static_cast<void>(quillmere::http::decode_body_text(input.substr(line_end + 1), input.substr(0, line_end)));
  return 0;
}
