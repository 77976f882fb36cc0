/*
 * Prepares and parses URLs through libcurl's URL API. parse_http_url cleans the text with prepare,
 * accepts only http and https, lowercases the host and returns the request URL, a display form
 * without user, password and options, and the origin. resolve_location and display_url fall back
 * to their input text when libcurl cannot parse it.
 */
#include "http/url.hpp"

#include <algorithm>

#include "core/hex.hpp"
#include "http/curl_handles.hpp"

namespace quillmere::http {
namespace {

void append_escaped(std::string& out, unsigned char byte) {
  out += '%';
  out += upper_hex_digit(static_cast<unsigned>(byte) >> 4U);
  out += upper_hex_digit(byte);
}

// RFC 3986 unreserved characters, the only bytes encode_path_segment leaves as they are.
bool is_unreserved(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool is_c0_or_space(unsigned char c) noexcept { return c <= 0x20; }

// The browser's percent-encode sets for the three parts after the authority.
enum class UrlPart { Path, Query, Fragment };

// Common to all three parts are controls, space, quote, angle brackets, DEL and every non-ASCII
// byte; '%' is never escaped, so escapes already in the text stay as written.
bool needs_escape(unsigned char c, UrlPart part) noexcept {
  if (c < 0x20 || c == ' ' || c == '"' || c == '<' || c == '>' || c >= 0x7F) return true;
  switch (part) {
    case UrlPart::Path:
      return c == '`' || c == '{' || c == '}';
    case UrlPart::Query:
      return c == '\'';
    case UrlPart::Fragment:
      return c == '`';
  }
  return false;
}

// Trims surrounding C0 controls and blanks, drops tabs and line breaks, turns backslashes of
// the path into slashes and percent-encodes what libcurl would refuse after the authority.
std::string prepare(std::string_view text) {
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Tabs and line breaks are dropped anywhere in the text, not only at its ends, and are never
  // escaped.
  std::string cleaned;
  cleaned.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }

  // Without "://" rest stays 0, so the whole text is handled as path, query and fragment; a
  // backslash also ends the authority.
  const std::size_t scheme_end = cleaned.find("://");
  std::size_t rest = 0;
  if (scheme_end != std::string::npos) {
    rest = cleaned.find_first_of("/?#\\", scheme_end + 3);
    if (rest == std::string::npos) return cleaned;
  }
  std::string out = cleaned.substr(0, rest);
  UrlPart part = UrlPart::Path;
  for (std::size_t i = rest; i < cleaned.size(); ++i) {
    const auto c = static_cast<unsigned char>(cleaned[i]);
    // The first '?' in the path starts the query and the first '#' outside the fragment starts it,
    // so a '?' after '#' stays a fragment byte.
    if (part == UrlPart::Path && c == '?') {
      part = UrlPart::Query;
      out += '?';
    } else if (part != UrlPart::Fragment && c == '#') {
      part = UrlPart::Fragment;
      out += '#';
    } else if (part == UrlPart::Path && c == '\\') {
      out += '/';
    } else if (needs_escape(c, part)) {
      append_escaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Gives nullopt for an absent part as well as for a failed call; the text is copied into an owned
// std::string.
std::optional<std::string> get_part(const curl::Url& url, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url.get(), part, &raw, flags) != CURLUE_OK || raw == nullptr) return std::nullopt;
  const curl::Text owned(raw);
  return std::string(owned.get());
}

curl::Url parse_with_curl(const std::string& text) {
  curl::ensure_initialised();
  curl::Url url(curl_url());
  if (!url) return nullptr;
  // CURLU_NON_SUPPORT_SCHEME lets libcurl parse schemes it cannot fetch; parse_http_url checks the
  // scheme itself afterwards.
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return nullptr;
  return url;
}

std::optional<std::string> without_userinfo(const curl::Url& url) {
  // Works on a duplicate so the caller's handle keeps its userinfo; setting a part to null clears
  // it.
  curl::Url copy(curl_url_dup(url.get()));
  if (!copy) return std::nullopt;
  curl_url_set(copy.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(copy.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(copy.get(), CURLUPART_OPTIONS, nullptr, 0);
  return get_part(copy, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

}  // namespace

std::string trim_trailing_slashes(std::string_view server_url) {
  while (!server_url.empty() && server_url.back() == '/') server_url.remove_suffix(1);
  return std::string(server_url);
}

std::string encode_path_segment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out += c;
    } else {
      append_escaped(out, byte);
    }
  }
  return out;
}

bool is_usable_segment(std::string_view text) noexcept { return !text.empty() && text != "." && text != ".."; }

std::optional<ParsedUrl> parse_http_url(std::string_view text) {
  const curl::Url url = parse_with_curl(prepare(text));
  if (!url) return std::nullopt;
  const std::optional<std::string> scheme = get_part(url, CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  if (std::optional<std::string> host = get_part(url, CURLUPART_HOST)) {
    // Only ASCII letters are lowered, and the host is set back so every form read below uses it.
    std::ranges::transform(*host, host->begin(),
                           [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (curl_url_set(url.get(), CURLUPART_HOST, host->c_str(), 0) != CURLUE_OK) return std::nullopt;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> request = get_part(url, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  std::optional<std::string> display = without_userinfo(url);
  const std::optional<std::string> host = get_part(url, CURLUPART_HOST);
  const std::optional<std::string> port = get_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!request || !display || !host || !port) return std::nullopt;
  return ParsedUrl{std::move(*request), std::move(*display), *scheme + "://" + *host + ":" + *port};
}

std::string resolve_location(std::string_view base, std::string_view location) {
  const curl::Url url = parse_with_curl(std::string(base));
  const std::string target(location);
  // A base or location libcurl cannot use leaves the location text as given.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, target.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return target;
  }
  return get_part(url, CURLUPART_URL).value_or(target);
}

std::string display_url(std::string_view url) {
  const curl::Url parsed = parse_with_curl(std::string(url));
  if (!parsed) return std::string(url);
  return without_userinfo(parsed).value_or(std::string(url));
}

}  // namespace quillmere::http
