#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quillmere::http {

// What kind of failure a client error is; each has a fixed text.
enum class ErrorKind : std::uint8_t {
  Builder,       // "builder error": the URL or a header value cannot be used
  Request,       // "error sending request": connecting, TLS, proxy, sending, a time-out before the reply
  Redirect,      // "error following redirect": more redirects than the limit
  Body,          // "request or response body error": the reply broke off after its headers
  TooLarge,      // "request or response body error: reply body too large": over the request's ceiling
  HeadTooLarge,  // "request or response body error: reply head and trailers too large"
  Decode,        // "error decoding response body": a success reply that is not the expected record
};

// A failure of the HTTP client. text() is the one-line form that reaches error details:
// the kind's text, then " for url ({url})" when the URL is known (userinfo never included).
class ClientError {
 public:
  explicit ClientError(ErrorKind kind, std::optional<std::string> url = std::nullopt)
      : kind_(kind), url_(std::move(url)) {}

  ErrorKind kind() const noexcept { return kind_; }
  const std::optional<std::string>& url() const noexcept { return url_; }
  std::string text() const;

  friend bool operator==(const ClientError&, const ClientError&) = default;

 private:
  ErrorKind kind_;
  std::optional<std::string> url_;
};

}  // namespace quillmere::http
