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
  FileWrite,     // the system's reason a reply body could not be written to its file
};

// A failure of the HTTP client. text() is the one-line form that reaches error details:
// the kind's text, then " for url ({url})" when the URL is known (userinfo never included);
// for a FileWrite the OS error text instead.
class ClientError {
 public:
  explicit ClientError(ErrorKind kind, std::optional<std::string> url = std::nullopt)
      : kind_(kind), url_(std::move(url)) {}
  // A reply body that could not be written to its file, with the errno of the write.
  static ClientError file_write(int error_number) {
    ClientError error(ErrorKind::FileWrite);
    error.os_error_ = error_number;
    return error;
  }

  ErrorKind kind() const noexcept { return kind_; }
  const std::optional<std::string>& url() const noexcept { return url_; }
  // The errno of a FileWrite; 0 for the other kinds.
  int os_error() const noexcept { return os_error_; }
  std::string text() const;

  friend bool operator==(const ClientError&, const ClientError&) = default;

 private:
  ErrorKind kind_;
  std::optional<std::string> url_;
  int os_error_ = 0;
};

}  // namespace quillmere::http
