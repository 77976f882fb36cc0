#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/app_error.hpp"
#include "core/json/decode_error.hpp"
#include "core/result.hpp"
#include "http/client.hpp"

// How every call to the proofing service is made and how its outcome becomes an AppError:
// URL from the trimmed server URL and a path whose identifiers are single encoded segments,
// the bearer token, and the mapping of failures (transport error, 401, "appUpdateRequired",
// the command's code table, its default error with "HTTP {status}: {excerpt}").
namespace quillmere::http {

// One entry of a command's code table: the service's error code and the error it gives.
struct CodeEntry {
  std::string_view service_code;
  ErrorCode error;
};
using CodeTable = std::span<const CodeEntry>;

// A command's default error, completed with a detail text. For a variant that carries a file
// name (photo upload) the name is given here.
class DefaultError {
 public:
  explicit DefaultError(ErrorCode code, std::string file_name = {}) : code_(code), file_name_(std::move(file_name)) {}
  AppError with_detail(std::string detail) const;

 private:
  ErrorCode code_;
  std::string file_name_;
};

// A request path under the service's base URL: fixed pieces verbatim, identifiers as one
// percent-encoded segment each. An identifier that is empty, "." or ".." makes the path
// unusable (a builder error when the request is sent).
class ServicePath {
 public:
  explicit ServicePath(std::string_view fixed) : text_(fixed) {}
  ServicePath& segment(std::string_view identifier);
  ServicePath& then(std::string_view fixed);

  const std::string& text() const noexcept { return text_; }
  bool usable() const noexcept { return usable_; }

 private:
  std::string text_;
  bool usable_ = true;
};

// The request for `path` under `server_url` (trailing "/" removed), with "Authorization:
// Bearer {api_key}" unless api_key is null. The body of a 401 reply is not read.
Request service_request(Method method, std::string_view server_url, const ServicePath& path,
                        const std::string* api_key);

// For a command whose 2xx reply is a success by its status alone: that body is not read.
void leave_success_body_unread(Request& request);

// First 300 Unicode scalar values of a text.
std::string excerpt(std::string_view text);

// "HTTP {status} {reason}: {excerpt}".
std::string http_failure_detail(int status, std::string_view body_text);

// The AppError for a reply whose status is not 2xx: 401 gives unauthorized (body unread); an
// error body whose code is "appUpdateRequired" gives appUpdateRequired; the first table entry
// with the same code gives its error; anything else the default error with the HTTP detail.
AppError error_from_response(const Response& response, CodeTable table, const DefaultError& fallback);

// The default error carrying the client error's text.
AppError transport_failure(const ClientError& error, const DefaultError& fallback);

// Sends the request: the 2xx reply, or the AppError of a transport failure or other status.
Result<Response> send_service_request(HttpClient& client, const Request& request, CodeTable table,
                                      const DefaultError& fallback);

// Reads a 2xx reply's whole body with a record reader: a body that cannot be read gives the
// default error with the client's text, a body that does not decode the default error with
// "error decoding response body".
template <typename Reader>
auto read_json_reply(const Response& response, Reader&& reader, const DefaultError& fallback)
    -> Result<typename std::invoke_result_t<Reader, std::string_view>::value_type> {
  const auto bytes = response.bytes();
  if (!bytes) return fail(transport_failure(bytes.error(), fallback));
  auto record = reader(*bytes);
  if (!record) return fail(transport_failure(ClientError(ErrorKind::Decode), fallback));
  return std::move(*record);
}

}  // namespace quillmere::http
