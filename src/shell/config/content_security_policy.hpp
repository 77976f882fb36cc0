#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/assets/asset_table.hpp"

namespace quillmere::shell {

// Origin of the asset scheme and of the command channel alike: the page, its files and the
// bridge all live on the one custom scheme.
inline constexpr std::string_view kAppOrigin = "quillmere://localhost";

// The configured policy of the web UI: five directives joined by "; ".
std::string content_security_policy();

// The policy with digest sources appended to "script-src" (scripts) or "style-src" (styles).
std::string content_security_policy_with(std::span<const PolicyDigest> digests);

}  // namespace quillmere::shell
