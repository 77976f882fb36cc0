#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/client_error.hpp"
#include "http/header.hpp"

namespace quillmere::http {

// A reply whose complete head (status line, headers and the blank line) arrived; a head cut
// off before its end is a request error. The body was read whole (within its ceiling); when the transfer
// broke off after the headers, the body is that error instead.
class Response {
 public:
  Response(int status, std::vector<Header> headers, std::string body, std::string url)
      : status_(status), headers_(std::move(headers)), body_(std::move(body)), url_(std::move(url)) {}
  Response(int status, std::vector<Header> headers, ClientError body_error, std::string url)
      : status_(status),
        headers_(std::move(headers)),
        body_(std::unexpected(std::move(body_error))),
        url_(std::move(url)) {}

  int status() const noexcept { return status_; }
  bool is_success() const noexcept { return status_ >= 200 && status_ <= 299; }
  const std::vector<Header>& headers() const noexcept { return headers_; }
  // The first header of that name, compared without regard to case.
  std::optional<std::string_view> header(std::string_view name) const { return find_header(headers_, name); }
  // The final URL (after redirects), userinfo removed.
  const std::string& url() const noexcept { return url_; }

  std::expected<std::string_view, ClientError> bytes() const;
  std::expected<std::string, ClientError> into_bytes() &&;
  // The body decoded by the charset of its Content-Type (UTF-8 by default), malformed
  // sequences replaced.
  std::expected<std::string, ClientError> text() const;

 private:
  int status_;
  std::vector<Header> headers_;
  std::expected<std::string, ClientError> body_;
  std::string url_;
};

}  // namespace quillmere::http
