#pragma once

#include <string>
#include <string_view>

namespace quillmere::selection {

// Removes characters with the Unicode White_Space property from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text) noexcept;

// Full Unicode lower-case mapping of UTF-8 text, independent of the locale (final sigma
// included). Text that is not valid UTF-8 is returned unchanged.
std::string to_lower(std::string_view text);

}  // namespace quillmere::selection
