/*
 * Gives access to a Response's body, which holds either the bytes or the ClientError that cut the
 * transfer off; each accessor hands that error on unchanged.
 */
#include "http/response.hpp"

#include "http/charset.hpp"

namespace quillmere::http {

std::expected<std::string_view, ClientError> Response::bytes() const {
  if (!body_) return std::unexpected(body_.error());
  return std::string_view(*body_);
}

std::expected<std::string, ClientError> Response::into_bytes() && { return std::move(body_); }

std::expected<std::string, ClientError> Response::text() const {
  if (!body_) return std::unexpected(body_.error());
  return decode_body_text(*body_, header("Content-Type"));
}

}  // namespace quillmere::http
