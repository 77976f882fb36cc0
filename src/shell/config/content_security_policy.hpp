#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/assets/asset_table.hpp"

namespace quillmere::shell {

// Origin of the asset scheme and of the command channel alike: the page, its files and the
// bridge all live on the one custom scheme.
inline constexpr std::string_view kAppOrigin = "quillmere://localhost";

// Whether `url` is on the application's origin: one of the pages the asset scheme serves.
bool is_app_url(std::string_view url) noexcept;

// The configured policy of the web UI: five directives joined by "; ".
std::string content_security_policy();

// The policy with digest sources appended to "script-src" (scripts) or "style-src" (styles).
std::string content_security_policy_with(std::span<const PolicyDigest> digests);

}  // namespace quillmere::shell
