/*
 * Builds the web UI's Content-Security-Policy text and recognises URLs on the application origin.
 * Each call starts from a fresh copy of the five configured directives and appends any digest
 * sources. It then joins each directive as "name source source" with "; " between directives.
 */
#include "shell/config/content_security_policy.hpp"

#include <array>
#include <vector>

namespace quillmere::shell {
namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string_view> sources;
};

// Built anew on each call, so digests appended for one policy never carry over into the next.
std::array<Directive, 5> configured_directives() {
  return {{
      {"default-src", {"'self'"}},
      {"img-src", {"'self'", "asset:", kAppOrigin, "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'"}},
      {"connect-src", {"'self'", "ipc:", kAppOrigin}},
  }};
}

}  // namespace

bool is_app_url(std::string_view url) noexcept {
  if (!url.starts_with(kAppOrigin)) return false;
  const std::string_view rest = url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string content_security_policy() { return content_security_policy_with({}); }

std::string content_security_policy_with(std::span<const PolicyDigest> digests) {
  auto directives = configured_directives();
  for (const PolicyDigest& digest : digests) {
    // Any kind other than Script is treated as a style digest; sources are appended after the
    // configured ones, in the order given.
    const std::string_view target = digest.kind == DigestKind::Script ? "script-src" : "style-src";
    for (Directive& directive : directives) {
      if (directive.name == target) directive.sources.push_back(digest.source);
    }
  }
  std::string text;
  for (const Directive& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (std::string_view source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

}  // namespace quillmere::shell
