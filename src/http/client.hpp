#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

struct Header {
  std::string name;
  std::string value;
};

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
  // body is neither waited for nor read, and the Response holds an empty body.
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
  std::optional<std::string_view> header(std::string_view name) const;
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

struct ClientOptions {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds request_timeout{60'000};
};

// An HTTP client: the application's user agent and one "X-Quillmere-App-Version" header on
// every request, the connect and whole-request time-outs, redirects up to 10 (http and https
// only, credentials never carried to another origin; 303, and 301 or 302 after a POST,
// continue as a bodiless GET), the system CA store, proxies from the
// environment, connections reused between its requests. Requests are sent one at a time.
class HttpClient {
 public:
  explicit HttpClient(ClientOptions options);
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;

  // Sends the request and waits for the whole reply.
  std::expected<Response, ClientError> send(const Request& request);

  const ClientOptions& options() const noexcept { return options_; }

 private:
  struct Connection;
  ClientOptions options_;
  std::unique_ptr<Connection> connection_;
};

// The client every server call uses: 15 s connect and 60 s whole-request time-outs. Building
// cannot fail; a client library that cannot be set up ends the program.
HttpClient build_http_client();
// The same with other time-outs (tests).
HttpClient build_http_client(const ClientOptions& options);

// A header value that may be sent: no control character and no DEL.
bool is_valid_header_value(std::string_view value) noexcept;

}  // namespace quillmere::http
