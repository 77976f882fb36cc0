#pragma once

#include <chrono>
#include <expected>
#include <memory>

#include "http/client_error.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace quillmere::http {

struct ClientOptions {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds request_timeout{60'000};
};

// An HTTP client: the application's user agent and one "X-Quillmere-App-Version" header on
// every request, the connect and whole-request time-outs, redirects up to 10 (http and https
// only, credentials never carried to another origin; 303, and 301 or 302 after a POST,
// continue as a bodiless GET; a followed redirect's own body is not waited for), the system
// CA store, proxies from the environment, connections reused between its requests (a body
// not waited for is still dropped off its connection when small and prompt, see
// curl::kDrainGrace). Requests are sent one at a time.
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

}  // namespace quillmere::http
