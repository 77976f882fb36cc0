#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::http {

// `serverUrl` with every trailing "/" removed; nothing else is trimmed.
std::string trim_trailing_slashes(std::string_view server_url);

// One path segment: every byte outside A-Z a-z 0-9 - . _ ~ written as %XX.
std::string encode_path_segment(std::string_view text);

// An identifier that can stand as one segment: not empty, "." or "..".
bool is_usable_segment(std::string_view text) noexcept;

struct ParsedUrl {
  std::string request;  // what is sent
  std::string display;  // the same URL without userinfo, for error texts
  std::string origin;   // "scheme://host:port", the port always written
};

// Parses an absolute URL the way a browser does for the parts that matter here (surrounding
// blanks and controls dropped, tabs and line breaks removed, blanks and other unsafe bytes
// percent-encoded, scheme and host lower-cased, default port dropped). Only http and https
// are accepted; anything else gives nullopt.
std::optional<ParsedUrl> parse_http_url(std::string_view text);

// Where a Location header sends a reply to `base`, as libcurl resolves a redirect: a relative
// reference is taken against `base`; a text that cannot be resolved is kept as it is.
std::string resolve_location(std::string_view base, std::string_view location);

// The display form of a URL that libcurl reports (userinfo removed); the text itself when
// it does not parse.
std::string display_url(std::string_view url);

}  // namespace quillmere::http
