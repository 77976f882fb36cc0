#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/decode_error.hpp"

namespace quillmere {

// The service's error reply: {"code": text or null}, or the same as a one-element array.
struct ErrorBody {
  std::optional<std::string> code;
};

// Strict, like every reply record: other keys are skipped, "code" twice, a code that is neither
// text nor null, other JSON values and trailing data make the body unreadable (the error).
std::expected<ErrorBody, JsonDecodeError> parse_error_body(std::string_view text);

}  // namespace quillmere
