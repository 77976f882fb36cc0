#pragma once

#include <string_view>
#include <variant>

#include "http/client_error.hpp"
#include "http/request.hpp"
#include "http/url.hpp"

// What the client does with each reply of a redirect chain. Pure: no I/O, no state.
namespace quillmere::http {

inline constexpr long kMaxRedirects = 10;

// One reply of a chain as the client received it.
struct RedirectHop {
  std::string_view url;       // the URL just requested, as libcurl reports it
  std::string_view origin;    // its "scheme://host:port"
  Method method;              // the method it was requested with
  int status;
  std::string_view location;  // the Location target resolved against `url`; empty when none
  long redirects;             // redirects already followed before this request
};

// The reply is the chain's last: it is answered.
struct FinalReply {};

// The next request of the chain. 303 turns any method into a bodiless GET, 301 and 302 do so
// for POST only; 307 and 308 keep method and body. Authorization is dropped for good once the
// chain leaves the origin it was given for.
struct FollowRedirect {
  Method method;
  bool drop_body;
  bool drop_authorization;
  ParsedUrl next;
};

// FinalReply, FollowRedirect, or the ClientError ending the chain: a redirect past
// kMaxRedirects (error following redirect, with the URL just requested) or a Location that is
// no http(s) URL (builder error, with that location).
using RedirectDecision = std::variant<FinalReply, FollowRedirect, ClientError>;

// A status that is followed (301, 302, 303, 307, 308) with somewhere to go.
bool is_redirect(int status, std::string_view location) noexcept;

RedirectDecision decide_redirect(const RedirectHop& hop);

}  // namespace quillmere::http
