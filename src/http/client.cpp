#include "http/client.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>

#include "core/ascii.hpp"
#include "core/version.hpp"
#include "core/write_all.hpp"
#include "http/charset.hpp"
#include "http/curl_handles.hpp"
#include "http/url.hpp"

namespace quillmere::http {

namespace curl {

void ensure_initialised() {
  static const bool initialised = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      std::fputs("fatal: the HTTP client library cannot be initialised\n", stderr);
      std::abort();
    }
    return true;
  }();
  static_cast<void>(initialised);
}

}  // namespace curl

namespace {

constexpr std::string_view kAppVersionHeader = "X-Quillmere-App-Version";
constexpr long kMaxRedirects = 10;
constexpr long kKeepAliveSeconds = 15;
constexpr long kIdleConnectionSeconds = 90;

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

// The status line and headers of the reply being received. libcurl reports every response
// of a redirect chain (and interim 1xx ones); each status line starts a new one.
struct ReplyHead {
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
  bool body_unread = false;             // stopped at a final head whose body is not wanted
};

// Returning less than was handed over makes libcurl stop the transfer (CURLE_WRITE_ERROR).
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto& head = transfer.head;
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  // libcurl bounds a head but not the trailers of a chunked body.
  if (length > kReplyHeadLimit - transfer.head_bytes) {
    transfer.head_too_large = true;
    return 0;
  }
  transfer.head_bytes += length;
  if (line.starts_with("HTTP/")) {
    head = ReplyHead{};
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
    if (head.status >= 200 && transfer.request->leaves_body_unread(head.status)) {
      transfer.body_unread = true;
      return 0;
    }
  } else if (head.complete) {
    // A trailer field; the reply's headers are those of its head.
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    head.headers.push_back(
        {std::string(trim_blanks(line.substr(0, colon))), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view piece(data, length);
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

// Called by libcurl about once a second even while nothing arrives: the whole-request time
// limit holds across slow bodies and long redirect chains.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  return std::chrono::steady_clock::now() >= transfer.deadline ? 1 : 0;
}

// libcurl calls back through C: an exception (out of memory) must not unwind through it, so it
// aborts the transfer instead, which then fails as a write error.
template <std::size_t (*Callback)(char*, std::size_t, std::size_t, void*)>
std::size_t without_exceptions(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  try {
    return Callback(data, size, count, user);
  } catch (...) {
    return CURL_WRITEFUNC_ERROR;
  }
}

// A request body handed to libcurl piece by piece.
struct BodySource {
  std::string_view bytes;
  std::size_t offset = 0;
  const ReplyHead* head = nullptr;
};

std::size_t on_body_read(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& source = *static_cast<BodySource*>(user);
  const std::size_t n = std::min(size * count, source.bytes.size() - source.offset);
  std::memcpy(buffer, source.bytes.data() + source.offset, n);
  source.offset += n;
  return n;
}

// libcurl rewinds a body to resend it on a fresh connection when a reused one died after the
// body went out. The service may have acted on that body, so that is refused and fails as a
// send error instead: a rewind is allowed only once some reply has arrived.
int on_body_seek(void* user, curl_off_t offset, int origin) {
  auto& source = *static_cast<BodySource*>(user);
  if (source.head->status == 0 || origin != SEEK_SET || offset < 0 ||
      static_cast<std::size_t>(offset) > source.bytes.size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  source.offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

std::string info_text(CURL* handle, CURLINFO info) {
  char* value = nullptr;
  if (curl_easy_getinfo(handle, info, &value) != CURLE_OK || value == nullptr) return {};
  return value;
}

// The proxy for a plain-http URL named only by the upper-case HTTP_PROXY, which libcurl
// leaves aside on its own; the other variables libcurl reads itself.
void apply_upper_case_http_proxy(CURL* handle, std::string_view url) {
  if (!url.starts_with("http://")) return;
  if (std::getenv("http_proxy") != nullptr) return;
  const char* proxy = non_empty_env("HTTP_PROXY");
  if (proxy == nullptr) return;
  curl_easy_setopt(handle, CURLOPT_PROXY, proxy);
  const char* no_proxy = std::getenv("no_proxy");
  if (no_proxy == nullptr) no_proxy = std::getenv("NO_PROXY");
  if (no_proxy != nullptr) curl_easy_setopt(handle, CURLOPT_NOPROXY, no_proxy);
}

bool is_after_head_failure(CURLcode code) noexcept {
  switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_ABORTED_BY_CALLBACK:
      return true;
    default:
      return false;
  }
}

// One request of a redirect chain.
struct Hop {
  Method method;
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string_view> body;
};

struct HopOutcome {
  CURLcode code = CURLE_OK;
  Transfer transfer;
  std::string effective;     // the URL requested, userinfo removed
  std::string redirect_url;  // where a 3xx reply's Location points, resolved by libcurl
};

bool is_followed_redirect(int status) noexcept {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void erase_header(std::vector<Header>& headers, std::string_view name) {
  std::erase_if(headers, [name](const Header& h) { return ascii_equals_ignore_case(h.name, name); });
}

// The next request of a chain: 303 turns any method into a bodiless GET, 301 and 302 do so
// for POST only; 307 and 308 keep method and body. The Authorization header is dropped for
// good once the chain leaves the origin it was given for.
void follow_redirect(Hop& hop, int status, bool other_origin) {
  const bool to_get =
      status == 303 ? hop.method != Method::Get : (status == 301 || status == 302) && hop.method == Method::Post;
  if (to_get) {
    hop.method = Method::Get;
    hop.body.reset();
    erase_header(hop.headers, "Content-Type");
  }
  if (other_origin) erase_header(hop.headers, "Authorization");
}

// Sends one request of the chain on the client's handle; redirects are not followed here.
// nullopt when the header list cannot be built.
std::optional<HopOutcome> perform_hop(CURL* handle, std::chrono::milliseconds connect_timeout,
                                      std::chrono::steady_clock::time_point deadline, const Hop& hop,
                                      const Request& request) {
  curl_easy_reset(handle);

  curl::Slist headers;
  bool listed = true;
  const bool has_version =
      std::ranges::any_of(hop.headers, [](const Header& h) { return ascii_equals_ignore_case(h.name, kAppVersionHeader); });
  if (!has_version) {
    listed = curl::append(headers, std::string(kAppVersionHeader) + ": " + std::string(version::kVersion));
  }
  for (const Header& h : hop.headers) listed = listed && curl::append(headers, h.name + ": " + h.value);
  // No "Expect: 100-continue" before bodies, and no form content type of libcurl's own.
  listed = listed && curl::append(headers, "Expect:");
  const bool has_body = hop.body.has_value() || hop.method == Method::Put || hop.method == Method::Post;
  const bool has_type =
      std::ranges::any_of(hop.headers, [](const Header& h) { return ascii_equals_ignore_case(h.name, "Content-Type"); });
  if (has_body && !has_type) listed = listed && curl::append(headers, "Content-Type:");
  if (!listed) return std::nullopt;

  HopOutcome out;
  out.transfer.limit = request.reply_limit();
  out.transfer.file = request.reply_file();
  out.transfer.deadline = deadline;
  out.transfer.request = &request;
  const auto time_left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const std::string user_agent(version::kUserAgent);
  curl_easy_setopt(handle, CURLOPT_URL, hop.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(time_left.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &without_exceptions<on_header>);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &out.transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &without_exceptions<on_body>);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &out.transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &out.transfer);
  apply_upper_case_http_proxy(handle, hop.url);

  BodySource body{hop.body.value_or(std::string_view()), 0, &out.transfer.head};
  if (has_body) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.bytes.size()));
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &on_body_read);
    curl_easy_setopt(handle, CURLOPT_READDATA, &body);
    curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &on_body_seek);
    curl_easy_setopt(handle, CURLOPT_SEEKDATA, &body);
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  switch (hop.method) {
    case Method::Get:
      if (has_body) curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
      break;
    case Method::Post:
      break;
    case Method::Put:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case Method::Delete:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }

  out.code = curl_easy_perform(handle);
  // A non-success body stopped at its kept length is a whole reply, and so is a head whose
  // body is not wanted.
  if (out.code == CURLE_WRITE_ERROR && (out.transfer.error_body_cut || out.transfer.body_unread)) {
    out.code = CURLE_OK;
  }
  out.effective = display_url(info_text(handle, CURLINFO_EFFECTIVE_URL));
  out.redirect_url = info_text(handle, CURLINFO_REDIRECT_URL);
  return out;
}

}  // namespace

std::string ClientError::text() const {
  std::string out;
  switch (kind_) {
    case ErrorKind::Builder:
      out = "builder error";
      break;
    case ErrorKind::Request:
      out = "error sending request";
      break;
    case ErrorKind::Redirect:
      out = "error following redirect";
      break;
    case ErrorKind::Body:
      out = "request or response body error";
      break;
    case ErrorKind::TooLarge:
      out = "request or response body error: reply body too large";
      break;
    case ErrorKind::HeadTooLarge:
      out = "request or response body error: reply head and trailers too large";
      break;
    case ErrorKind::Decode:
      out = "error decoding response body";
      break;
  }
  if (url_) out += " for url (" + *url_ + ")";
  return out;
}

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

bool Request::has_header(std::string_view name) const {
  for (const Header& h : headers_) {
    if (ascii_equals_ignore_case(h.name, name)) return true;
  }
  return false;
}

std::optional<std::string_view> Response::header(std::string_view name) const {
  for (const Header& h : headers_) {
    if (ascii_equals_ignore_case(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

std::expected<std::string_view, ClientError> Response::bytes() const {
  if (!body_) return std::unexpected(body_.error());
  return std::string_view(*body_);
}

std::expected<std::string, ClientError> Response::into_bytes() && { return std::move(body_); }

std::expected<std::string, ClientError> Response::text() const {
  if (!body_) return std::unexpected(body_.error());
  return decode_body_text(*body_, header("Content-Type"));
}

// One easy handle per client: libcurl keeps its connection cache there, so requests of the
// same client reuse connections.
struct HttpClient::Connection {
  std::mutex mutex;
  curl::Easy handle;
};

HttpClient::HttpClient(ClientOptions options) : options_(options), connection_(std::make_unique<Connection>()) {
  curl::ensure_initialised();
  connection_->handle.reset(curl_easy_init());
  if (!connection_->handle) {
    std::fputs("fatal: the HTTP client cannot be built\n", stderr);
    std::abort();
  }
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

std::expected<Response, ClientError> HttpClient::send(const Request& request) {
  if (request.error()) return std::unexpected(*request.error());
  std::optional<ParsedUrl> url = parse_http_url(request.url());
  if (!url) return std::unexpected(ClientError(ErrorKind::Builder));

  const std::lock_guard lock(connection_->mutex);
  CURL* handle = connection_->handle.get();
  Hop hop{request.method(), std::move(url->request), request.headers(),
          request.body_bytes() ? std::optional<std::string_view>(*request.body_bytes()) : std::nullopt};
  std::string origin = std::move(url->origin);
  // The whole-request time-out spans the redirect chain.
  const auto deadline = std::chrono::steady_clock::now() + options_.request_timeout;
  for (long redirects = 0;; ++redirects) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(ClientError(ErrorKind::Request, display_url(hop.url)));
    }
    std::optional<HopOutcome> outcome = perform_hop(handle, options_.connect_timeout, deadline, hop, request);
    if (!outcome) return std::unexpected(ClientError(ErrorKind::Builder));
    const ReplyHead& head = outcome->transfer.head;
    const bool redirecting = is_followed_redirect(head.status) && !outcome->redirect_url.empty();

    if (outcome->code != CURLE_OK) {
      // A failure after a final reply's headers is a body error; one on the way to the reply,
      // or while a redirect was being received, belongs to the request.
      if (head.complete && head.status >= 200 && !redirecting && is_after_head_failure(outcome->code)) {
        const ErrorKind kind = outcome->transfer.too_large        ? ErrorKind::TooLarge
                               : outcome->transfer.head_too_large ? ErrorKind::HeadTooLarge
                                                                  : ErrorKind::Body;
        return Response(head.status, head.headers, ClientError(kind, outcome->effective), outcome->effective);
      }
      return std::unexpected(ClientError(ErrorKind::Request, outcome->effective));
    }
    // A connection closed inside the head leaves libcurl content; nothing usable arrived.
    if (!head.complete || head.status < 100) {
      return std::unexpected(ClientError(ErrorKind::Request, outcome->effective));
    }
    if (!redirecting) {
      return Response(head.status, std::move(outcome->transfer.head.headers), std::move(outcome->transfer.body),
                      outcome->effective);
    }
    // The last request made is the one whose redirect is refused.
    if (redirects == kMaxRedirects) return std::unexpected(ClientError(ErrorKind::Redirect, outcome->effective));
    std::optional<ParsedUrl> next = parse_http_url(outcome->redirect_url);
    if (!next) return std::unexpected(ClientError(ErrorKind::Builder, display_url(outcome->redirect_url)));
    follow_redirect(hop, head.status, next->origin != origin);
    hop.url = std::move(next->request);
    origin = std::move(next->origin);
  }
}

HttpClient build_http_client() { return build_http_client(ClientOptions{}); }

HttpClient build_http_client(const ClientOptions& options) { return HttpClient(options); }

}  // namespace quillmere::http
