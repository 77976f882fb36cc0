#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::http {

// The charset parameter of a Content-Type value, unquoted; nullopt when there is none.
std::optional<std::string> charset_parameter(std::string_view content_type);

// A reply body as text: decoded by the charset that the Content-Type names (UTF-8 when it
// names none or one that is not a known encoding label), a byte-order mark taking precedence
// and being dropped, malformed sequences replaced by U+FFFD. Always valid UTF-8.
std::string decode_body_text(std::string_view bytes, std::optional<std::string_view> content_type);

}  // namespace quillmere::http
