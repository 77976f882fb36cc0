#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/client_error.hpp"
#include "http/header.hpp"
#include "http/multipart.hpp"

namespace quillmere::http {

enum class Method : std::uint8_t { Get, Put, Post, Delete };

// Ceilings of reply bodies. A success body beyond its request's ceiling fails the request
// with a TooLarge body error; of any other reply only the first kErrorBodyKept bytes are kept.
inline constexpr std::size_t kJsonReplyLimit = std::size_t{16} << 20;
inline constexpr std::size_t kMediaReplyLimit = std::size_t{256} << 20;
inline constexpr std::size_t kErrorBodyKept = std::size_t{64} << 10;
// Ceiling of a reply's head and trailers together; past it the reply is refused.
inline constexpr std::size_t kReplyHeadLimit = std::size_t{384} << 10;

// One request: method, URL text, headers and an optional body. Problems found while it is
// being built (an unusable header value, an identifier that cannot be a path segment) are
// kept and reported by send() as a builder error, before anything goes out.
class Request {
 public:
  Request(Method method, std::string url) : method_(method), url_(std::move(url)) {}

  Request& header(std::string name, std::string value);
  // "Authorization: Bearer {token}", the token unchanged.
  Request& bearer_auth(std::string_view token);
  // A JSON body; Content-Type application/json unless the request already carries one.
  Request& json_body(std::string json);
  Request& multipart_body(MultipartForm form);
  Request& body(std::string bytes);
  // Marks the request as unusable; send() answers the builder error without sending.
  Request& fail(ClientError error);
  // The largest success body accepted (kJsonReplyLimit unless set).
  Request& reply_limit(std::size_t bytes);
  // Replies with a status from `first` to `last` are complete once their head is in: their
  // body is not waited for nor kept, and the Response holds an empty body.
  Request& leave_body_unread(int first, int last);
  // A success body goes to this open file, written from its current offset, instead of
  // memory; the Response then holds an empty body. The descriptor stays the caller's.
  Request& reply_to_file(int fd);

  Method method() const noexcept { return method_; }
  const std::string& url() const noexcept { return url_; }
  const std::vector<Header>& headers() const noexcept { return headers_; }
  const std::optional<std::string>& body_bytes() const noexcept { return body_; }
  const std::optional<ClientError>& error() const noexcept { return error_; }
  std::size_t reply_limit() const noexcept { return reply_limit_; }
  int reply_file() const noexcept { return reply_file_; }
  bool leaves_body_unread(int status) const noexcept;
  bool has_header(std::string_view name) const;

 private:
  Method method_;
  std::string url_;
  std::vector<Header> headers_;
  std::optional<std::string> body_;
  std::optional<ClientError> error_;
  std::size_t reply_limit_ = kJsonReplyLimit;
  int reply_file_ = -1;
  std::vector<std::pair<int, int>> unread_statuses_;
};

// A header value that may be sent: no control character and no DEL.
bool is_valid_header_value(std::string_view value) noexcept;

}  // namespace quillmere::http
