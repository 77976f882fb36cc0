#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::utf8 {

bool is_valid(std::string_view bytes) noexcept;
// Replaces every maximal invalid subsequence with U+FFFD, as WHATWG and most UTF-8 decoders do.
std::string to_valid_lossy(std::string_view bytes);
// Number of Unicode scalar values in valid UTF-8 text.
std::size_t count_scalars(std::string_view text) noexcept;
// The first `count` scalar values of valid UTF-8 text.
std::string_view prefix_scalars(std::string_view text, std::size_t count) noexcept;
void append_code_point(std::string& out, char32_t code_point);

}  // namespace quillmere::utf8
