/*
 * Builder methods of Request: each stores one part (headers, body, reply limit, output file,
 * status ranges left unread) and returns the request for chaining. A problem is not thrown but
 * stored through fail, so chained calls go on and send() reports it later.
 */
#include "http/request.hpp"

#include <algorithm>

namespace quillmere::http {

// Refuses bytes below 0x20, CR and LF among them, and 0x7F, so a value cannot end its header line
// early; bytes from 0x80 up pass.
bool is_valid_header_value(std::string_view value) noexcept {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

Request& Request::header(std::string name, std::string value) {
  if (!is_valid_header_value(value)) return fail(ClientError(ErrorKind::Builder));
  headers_.push_back({std::move(name), std::move(value)});
  return *this;
}

Request& Request::bearer_auth(std::string_view token) {
  return header("Authorization", "Bearer " + std::string(token));
}

Request& Request::json_body(std::string json) {
  if (!has_header("Content-Type")) header("Content-Type", "application/json");
  body_ = std::move(json);
  return *this;
}

Request& Request::multipart_body(MultipartForm form) {
  header("Content-Type", form.content_type());
  body_ = std::move(form).finish();
  return *this;
}

Request& Request::body(std::string bytes) {
  body_ = std::move(bytes);
  return *this;
}

Request& Request::fail(ClientError error) {
  // Keeps the first error only; a later fail leaves the earlier one in place.
  if (!error_) error_ = std::move(error);
  return *this;
}

Request& Request::reply_limit(std::size_t bytes) {
  reply_limit_ = bytes;
  return *this;
}

Request& Request::leave_body_unread(int first, int last) {
  unread_statuses_.emplace_back(first, last);
  return *this;
}

bool Request::leaves_body_unread(int status) const noexcept {
  return std::ranges::any_of(unread_statuses_,
                             [status](const auto& range) { return status >= range.first && status <= range.second; });
}

Request& Request::reply_to_file(int fd) {
  reply_file_ = fd;
  return *this;
}

bool Request::has_header(std::string_view name) const { return http::has_header(headers_, name); }

}  // namespace quillmere::http
