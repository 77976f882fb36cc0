/*
 * Builds the one-line text of a client error: for a FileWrite the OS error text of its saved
 * errno, otherwise the kind's fixed phrase plus the URL when one is known.
 */
#include "http/client_error.hpp"

#include <string_view>

#include "core/os_error.hpp"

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
    case ErrorKind::FileWrite:
      break;
  }
  // FileWrite breaks out to this empty view, but text() never asks for it, since it answers a
  // FileWrite from the errno first.
  return {};
}

}  // namespace

std::string ClientError::text() const {
  if (kind_ == ErrorKind::FileWrite) return os_error_text(os_error_);
  std::string out(kind_text(kind_));
  if (url_) out += " for url (" + *url_ + ")";
  return out;
}

}  // namespace quillmere::http
