#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "http/header.hpp"
#include "http/request.hpp"

// The state of one libcurl transfer and the callbacks that fill it. Every callback is
// noexcept: an exception never unwinds through libcurl.
namespace quillmere::http::curl {

// A body that is not wanted is still taken off the connection, and dropped, when it is at
// most kDrainedBodyLimit bytes and has ended within kDrainGrace of its head: the connection
// then serves the client's next request. Any other body ends the transfer, and the
// connection is closed. kDrainedBodyLimit is about what a server sends straight after a head
// in its first flight (ten segments); kDrainGrace is well above the gap between a head and a
// body written together, and below what a new connection costs on a distant link.
inline constexpr std::size_t kDrainedBodyLimit = std::size_t{16} << 10;
inline constexpr std::chrono::milliseconds kDrainGrace{250};

// The status line and headers of the reply being received. libcurl reports every response
// of a redirect chain (and interim 1xx ones); each status line starts a new one.
struct ReplyHead {
  int version = 1;  // the major HTTP version of the status line
  int status = 0;
  std::vector<Header> headers;
  bool complete = false;
};

struct Transfer {
  ReplyHead head;
  std::string body;
  std::size_t limit = kJsonReplyLimit;  // of a success body
  int file = -1;                        // where a success body goes, when set
  std::chrono::steady_clock::time_point deadline;
  bool too_large = false;               // a success body went over its limit
  bool error_body_cut = false;          // a non-success body reached kErrorBodyKept
  std::size_t written = 0;              // success body bytes taken so far
  int file_error = 0;                   // errno of a failed write to `file`
  const Request* request = nullptr;
  std::size_t head_bytes = 0;           // of all heads and trailers so far
  bool head_too_large = false;          // they went over kReplyHeadLimit
  bool body_unread = false;             // answered at a head whose body is not wanted: a redirect's,
                                        // or a final one in a status range the request names
  // While set, that body is being dropped, until its end or this time.
  std::optional<std::chrono::steady_clock::time_point> drain_until;
  std::size_t drained = 0;              // its bytes dropped so far
};

// A request body handed to libcurl piece by piece.
struct BodySource {
  std::string_view bytes;
  std::size_t offset = 0;
  const ReplyHead* head = nullptr;
};

// CURLOPT_HEADERFUNCTION and CURLOPT_WRITEFUNCTION with a Transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* transfer) noexcept;
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* transfer) noexcept;
// CURLOPT_XFERINFOFUNCTION with a Transfer: stops it at its deadline.
int on_progress(void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept;
// CURLOPT_READFUNCTION and CURLOPT_SEEKFUNCTION with a BodySource.
std::size_t on_body_read(char* buffer, std::size_t size, std::size_t count, void* source) noexcept;
int on_body_seek(void* source, curl_off_t offset, int origin) noexcept;

}  // namespace quillmere::http::curl
