#include "http/transfer.hpp"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/ascii.hpp"
#include "core/write_all.hpp"
#include "http/redirect_policy.hpp"

namespace quillmere::http::curl {
namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether the body after this head ends on its own within kDrainedBodyLimit, leaving the
// connection usable: none at all, a length within the limit, or a chunked body or HTTP/2
// stream (checked as it comes); never one the server closes the connection after.
bool may_drain(const ReplyHead& head) {
  if (head.status == 204 || head.status == 304) return true;
  if (const auto connection = find_header(head.headers, "Connection");
      connection && ascii_lower(*connection).find("close") != std::string::npos) {
    return false;
  }
  if (const auto length = find_header(head.headers, "Content-Length")) {
    std::size_t bytes = 0;
    const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), bytes);
    return error == std::errc() && end == length->data() + length->size() && bytes <= kDrainedBodyLimit;
  }
  return head.version >= 2 || has_header(head.headers, "Transfer-Encoding");
}

// Returning less than was handed over makes libcurl stop the transfer (CURLE_WRITE_ERROR).
std::size_t take_header(Transfer& transfer, std::string_view line) {
  auto& head = transfer.head;
  const std::size_t length = line.size();
  // libcurl bounds a head but not the trailers of a chunked body.
  if (length > kReplyHeadLimit - transfer.head_bytes) {
    transfer.head_too_large = true;
    return 0;
  }
  transfer.head_bytes += length;
  if (line.starts_with("HTTP/")) {
    head = ReplyHead{};
    if (line.size() > 5 && line[5] >= '0' && line[5] <= '9') head.version = line[5] - '0';
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      int status = 0;
      for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
      }
      head.status = status;
    }
  } else if (line == "\r\n" || line == "\n") {
    if (head.complete) return length;  // the end of the trailers
    head.complete = true;
    // A redirect that will be followed is done with at its head as well.
    const std::string_view location = find_header(head.headers, "Location").value_or(std::string_view());
    const bool unwanted = transfer.request->leaves_body_unread(head.status) || is_redirect(head.status, location);
    if (head.status >= 200 && unwanted) {
      transfer.body_unread = true;
      if (!may_drain(head)) return 0;
      transfer.drain_until = std::chrono::steady_clock::now() + kDrainGrace;
    }
  } else if (head.complete) {
    // A trailer field; the reply's headers are those of its head.
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    head.headers.push_back(
        {std::string(trim_blanks(line.substr(0, colon))), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  return length;
}

std::size_t take_body(Transfer& transfer, std::string_view piece) {
  const std::size_t length = piece.size();
  if (transfer.body_unread) {
    if (length > kDrainedBodyLimit - transfer.drained) return 0;
    transfer.drained += length;
    return length;
  }
  const int status = transfer.head.status;
  if (status < 200 || status > 299) {
    const std::size_t room = kErrorBodyKept - transfer.body.size();
    transfer.body.append(piece.substr(0, room));
    if (length < room) return length;
    transfer.error_body_cut = true;
    return 0;
  }
  if (length > transfer.limit - transfer.written) {
    transfer.too_large = true;
    return 0;
  }
  transfer.written += length;
  if (transfer.file < 0) {
    transfer.body.append(piece);
  } else if (auto written = write_all(transfer.file, std::as_bytes(std::span(piece))); !written) {
    transfer.file_error = written.error() != 0 ? written.error() : EIO;
    return 0;
  }
  return length;
}

// An exception (out of memory) aborts the transfer instead, which then fails as a write error.
template <std::size_t (*Take)(Transfer&, std::string_view)>
std::size_t without_exceptions(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  try {
    return Take(*static_cast<Transfer*>(user), std::string_view(data, size * count));
  } catch (...) {
    return CURL_WRITEFUNC_ERROR;
  }
}

}  // namespace

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* transfer) noexcept {
  return without_exceptions<take_header>(data, size, count, transfer);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* transfer) noexcept {
  return without_exceptions<take_body>(data, size, count, transfer);
}

// Called by libcurl about once a second even while nothing arrives: the whole-request time
// limit holds across slow bodies and long redirect chains.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  const auto& transfer = *static_cast<const Transfer*>(user);
  return std::chrono::steady_clock::now() >= transfer.deadline ? 1 : 0;
}

std::size_t on_body_read(char* buffer, std::size_t size, std::size_t count, void* user) noexcept {
  auto& source = *static_cast<BodySource*>(user);
  const std::size_t n = std::min(size * count, source.bytes.size() - source.offset);
  std::memcpy(buffer, source.bytes.data() + source.offset, n);
  source.offset += n;
  return n;
}

// libcurl rewinds a body to resend it on a fresh connection when a reused one died after the
// body went out. The service may have acted on that body, so that is refused and fails as a
// send error instead: a rewind is allowed only once some reply has arrived.
int on_body_seek(void* user, curl_off_t offset, int origin) noexcept {
  auto& source = *static_cast<BodySource*>(user);
  if (source.head->status == 0 || origin != SEEK_SET || offset < 0 ||
      static_cast<std::size_t>(offset) > source.bytes.size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  source.offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

}  // namespace quillmere::http::curl
