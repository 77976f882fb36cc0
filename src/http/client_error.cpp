#include "http/client_error.hpp"

#include <string_view>

namespace quillmere::http {
namespace {

std::string_view kind_text(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::Builder:
      return "builder error";
    case ErrorKind::Request:
      return "error sending request";
    case ErrorKind::Redirect:
      return "error following redirect";
    case ErrorKind::Body:
      return "request or response body error";
    case ErrorKind::TooLarge:
      return "request or response body error: reply body too large";
    case ErrorKind::HeadTooLarge:
      return "request or response body error: reply head and trailers too large";
    case ErrorKind::Decode:
      return "error decoding response body";
  }
  return {};
}

}  // namespace

std::string ClientError::text() const {
  std::string out(kind_text(kind_));
  if (url_) out += " for url (" + *url_ + ")";
  return out;
}

}  // namespace quillmere::http
