#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::http {

// The standard reason phrase of a status from 300 up; nullopt when it has none.
std::optional<std::string_view> reason_phrase(int status) noexcept;

// "404 Not Found", or "499 <unknown status code>" for a status without a reason phrase.
std::string status_with_reason(int status);

}  // namespace quillmere::http
