#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets/asset_table.hpp"

namespace quillmere::shell {

// What the asset scheme answers for one request of the web view.
struct AssetResponse {
  int status = 200;
  std::string key;  // the entry served, such as "/index.html"; empty on an error
  std::vector<std::uint8_t> body;
  std::string content_type;
  // Only HTML pages carry a policy.
  std::optional<std::string> content_security_policy;
};

// Resolves a request URL ("quillmere://localhost/x?y#z", or its part after the origin) against
// the table: query and fragment cut, percent-decoded, then the key itself, key + ".html",
// key + "/index.html" and finally "/index.html". Only a missing "/index.html" gives status 500.
AssetResponse resolve_asset_request(const AssetTable& table, std::string_view url);

// The content type of served bytes: their own signature where they have one, else the
// extension of `key`.
std::string asset_content_type(std::string_view key, const std::vector<std::uint8_t>& bytes);

}  // namespace quillmere::shell
