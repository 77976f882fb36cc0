/*
 * Classifies a reply as final, refused or followed; for a redirect that is followed, it parses the
 * next URL and works out its method and whether the body and credentials are kept.
 */
#include "http/redirect_policy.hpp"

#include <optional>
#include <string>
#include <utility>

namespace quillmere::http {

bool is_redirect(int status, std::string_view location) noexcept {
  const bool followed = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return followed && !location.empty();
}

RedirectDecision decide_redirect(const RedirectHop& hop) {
  if (!is_redirect(hop.status, hop.location)) return FinalReply{};
  // The last request made is the one whose redirect is refused.
  if (hop.redirects >= kMaxRedirects) return ClientError(ErrorKind::Redirect, display_url(hop.url));
  std::optional<ParsedUrl> next = parse_http_url(hop.location);
  if (!next) return ClientError(ErrorKind::Builder, display_url(hop.location));

  // For example, a POST answered with 302 becomes a GET and drops its body, and so does a PUT
  // answered with 303; 307 and 308 keep the method and the body.
  const bool to_get = hop.status == 303 ? hop.method != Method::Get
                                        : (hop.status == 301 || hop.status == 302) && hop.method == Method::Post;
  const bool other_origin = next->origin != hop.origin;
  return FollowRedirect{to_get ? Method::Get : hop.method, to_get, other_origin, std::move(*next)};
}

}  // namespace quillmere::http
