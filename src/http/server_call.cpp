/*
 * Builds service requests and turns their replies into AppErrors. ServicePath segments and the
 * trimmed server URL form the request URL, and an unusable path becomes a builder failure on the
 * request. send_service_request sends it, and a transport error or non-2xx status is mapped onto
 * the command's DefaultError.
 */
#include "http/server_call.hpp"

#include "core/records/error_body.hpp"
#include "core/utf8.hpp"
#include "http/status.hpp"
#include "http/url.hpp"

namespace quillmere::http {
namespace {

constexpr std::size_t kExcerptScalars = 300;
constexpr std::string_view kAppUpdateRequired = "appUpdateRequired";

}  // namespace

AppError DefaultError::with_detail(std::string detail) const {
  // Codes whose shape names a file as subject get the file name given at construction; every other
  // code takes the detail alone.
  if (error_shape(code_).subject == SubjectField::FileName) {
    return AppError::for_file(code_, file_name_, std::move(detail));
  }
  return AppError::with_detail(code_, std::move(detail));
}

ServicePath& ServicePath::segment(std::string_view identifier) {
  // The identifier is still appended after the mark, so text() stays complete; only usable()
  // records the problem.
  if (!is_usable_segment(identifier)) usable_ = false;
  text_ += encode_path_segment(identifier);
  return *this;
}

ServicePath& ServicePath::then(std::string_view fixed) {
  text_ += fixed;
  return *this;
}

Request service_request(Method method, std::string_view server_url, const ServicePath& path,
                        const std::string* api_key) {
  Request request(method, trim_trailing_slashes(server_url) + path.text());
  if (!path.usable()) request.fail(ClientError(ErrorKind::Builder));
  if (api_key != nullptr) request.bearer_auth(*api_key);
  // A 401 is mapped to Unauthorized without looking at its body, so that body is not waited for.
  request.leave_body_unread(401, 401);
  return request;
}

void leave_success_body_unread(Request& request) { request.leave_body_unread(200, 299); }

std::string excerpt(std::string_view text) { return std::string(utf8::prefix_scalars(text, kExcerptScalars)); }

std::string http_failure_detail(int status, std::string_view body_text) {
  return "HTTP " + status_with_reason(status) + ": " + excerpt(body_text);
}

AppError error_from_response(const Response& response, CodeTable table, const DefaultError& fallback) {
  if (response.status() == 401) return AppError::plain(ErrorCode::Unauthorized);
  // A body that failed to arrive counts as empty text, so the fallback detail then reads "HTTP 500
  // Internal Server Error: " with nothing after it.
  const std::string text = response.text().value_or(std::string());
  // "appUpdateRequired" is checked before the table, so no table entry can change its meaning;
  // after it the first matching entry wins.
  if (const auto body = parse_error_body(text); body && body->code) {
    const std::string& code = *body->code;
    if (code == kAppUpdateRequired) return AppError::plain(ErrorCode::AppUpdateRequired);
    for (const CodeEntry& entry : table) {
      if (entry.service_code == code) return AppError::plain(entry.error);
    }
  }
  return fallback.with_detail(http_failure_detail(response.status(), text));
}

AppError transport_failure(const ClientError& error, const DefaultError& fallback) {
  return fallback.with_detail(error.text());
}

Result<Response> send_service_request(HttpClient& client, const Request& request, CodeTable table,
                                      const DefaultError& fallback) {
  std::expected<Response, ClientError> response = client.send(request);
  if (!response) return fail(transport_failure(response.error(), fallback));
  if (!response->is_success()) return fail(error_from_response(*response, table, fallback));
  return std::move(*response);
}

}  // namespace quillmere::http
