#include "http/client.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/version.hpp"
#include "http/curl_handles.hpp"
#include "http/curl_options.hpp"
#include "http/redirect_policy.hpp"
#include "http/transfer.hpp"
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
constexpr long kKeepAliveSeconds = 15;
constexpr long kIdleConnectionSeconds = 90;

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

std::string info_text(CURL* handle, CURLINFO info) {
  char* value = nullptr;
  if (curl_easy_getinfo(handle, info, &value) != CURLE_OK || value == nullptr) return {};
  return value;
}

// The proxy for a plain-http URL named only by the upper-case HTTP_PROXY, which libcurl
// leaves aside on its own; the other variables libcurl reads itself.
void apply_upper_case_http_proxy(curl::Options& options, std::string_view url) {
  if (!url.starts_with("http://")) return;
  if (std::getenv("http_proxy") != nullptr) return;
  const char* proxy = non_empty_env("HTTP_PROXY");
  if (proxy == nullptr) return;
  options.set(CURLOPT_PROXY, proxy);
  const char* no_proxy = std::getenv("no_proxy");
  if (no_proxy == nullptr) no_proxy = std::getenv("NO_PROXY");
  if (no_proxy != nullptr) options.set(CURLOPT_NOPROXY, no_proxy);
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
  curl::Transfer transfer;
  std::string effective;     // the URL requested, as libcurl reports it
  std::string redirect_url;  // where the reply's Location points, resolved; empty when none
};

// The error of a reply body that broke off after its head.
ClientError body_error(const curl::Transfer& transfer, std::string url) {
  if (transfer.file_error != 0) return ClientError::file_write(transfer.file_error);
  const ErrorKind kind = transfer.too_large        ? ErrorKind::TooLarge
                         : transfer.head_too_large ? ErrorKind::HeadTooLarge
                                                   : ErrorKind::Body;
  return ClientError(kind, std::move(url));
}

// The header lines of one hop; nullopt when libcurl runs out of memory building them.
std::optional<curl::Slist> header_lines(const Hop& hop, bool has_body) {
  curl::Slist lines;
  bool listed = true;
  if (!has_header(hop.headers, kAppVersionHeader)) {
    listed = curl::append(lines, std::string(kAppVersionHeader) + ": " + std::string(version::kVersion));
  }
  for (const Header& h : hop.headers) listed = listed && curl::append(lines, h.name + ": " + h.value);
  // No "Expect: 100-continue" before bodies, and no form content type of libcurl's own.
  listed = listed && curl::append(lines, "Expect:");
  if (has_body && !has_header(hop.headers, "Content-Type")) listed = listed && curl::append(lines, "Content-Type:");
  if (!listed) return std::nullopt;
  return lines;
}

// Runs the transfer of `handle`, added to `multi`, to its end. A body being dropped is given
// up at its drain time: the handle is then removed mid-transfer, which closes the connection.
CURLcode run_transfer(CURLM* multi, CURL* handle, const curl::Transfer& transfer) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kLongestWait = std::chrono::milliseconds(1000);
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == handle) return message->data.result;
    }
    auto wait = kLongestWait;
    if (transfer.drain_until) {
      const auto now = Clock::now();
      if (now >= *transfer.drain_until) return CURLE_OK;
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*transfer.drain_until - now));
    }
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) {
      return CURLE_OUT_OF_MEMORY;
    }
  }
}

// Sends one request of the chain on the client's handle; redirects are not followed here.
// nullopt when the handle cannot be set up for it.
std::optional<HopOutcome> perform_hop(CURLM* multi, CURL* handle, std::chrono::milliseconds connect_timeout,
                                      std::chrono::steady_clock::time_point deadline, const Hop& hop,
                                      const Request& request) {
  curl_easy_reset(handle);
  const bool has_body = hop.body.has_value() || hop.method == Method::Put || hop.method == Method::Post;
  const std::optional<curl::Slist> headers = header_lines(hop, has_body);
  if (!headers) return std::nullopt;

  HopOutcome out;
  out.transfer.limit = request.reply_limit();
  out.transfer.file = request.reply_file();
  out.transfer.deadline = deadline;
  out.transfer.request = &request;
  const auto time_left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const std::string user_agent(version::kUserAgent);
  curl::Options options(handle);
  options.set(CURLOPT_URL, hop.url.c_str())
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_FOLLOWLOCATION, 0L)
      .set(CURLOPT_USERAGENT, user_agent.c_str())
      .set(CURLOPT_HTTPHEADER, headers->get())
      .set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()))
      .set(CURLOPT_TIMEOUT_MS, static_cast<long>(time_left.count()))
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_TCP_KEEPALIVE, 1L)
      .set(CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds)
      .set(CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds)
      .set(CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds)
      .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
      .set(CURLOPT_HEADERFUNCTION, &curl::on_header)
      .set(CURLOPT_HEADERDATA, &out.transfer)
      .set(CURLOPT_WRITEFUNCTION, &curl::on_body)
      .set(CURLOPT_WRITEDATA, &out.transfer)
      .set(CURLOPT_NOPROGRESS, 0L)
      .set(CURLOPT_XFERINFOFUNCTION, &curl::on_progress)
      .set(CURLOPT_XFERINFODATA, &out.transfer);
  apply_upper_case_http_proxy(options, hop.url);

  curl::BodySource body{hop.body.value_or(std::string_view()), 0, &out.transfer.head};
  if (has_body) {
    options.set(CURLOPT_POST, 1L)
        .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.bytes.size()))
        .set(CURLOPT_READFUNCTION, &curl::on_body_read)
        .set(CURLOPT_READDATA, &body)
        .set(CURLOPT_SEEKFUNCTION, &curl::on_body_seek)
        .set(CURLOPT_SEEKDATA, &body);
  } else {
    options.set(CURLOPT_HTTPGET, 1L);
  }
  switch (hop.method) {
    case Method::Get:
      if (has_body) options.set(CURLOPT_CUSTOMREQUEST, "GET");
      break;
    case Method::Post:
      break;
    case Method::Put:
      options.set(CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case Method::Delete:
      options.set(CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  if (options.result() != CURLE_OK) return std::nullopt;

  if (curl_multi_add_handle(multi, handle) != CURLM_OK) return std::nullopt;
  out.code = run_transfer(multi, handle, out.transfer);
  curl_multi_remove_handle(multi, handle);
  // A non-success body stopped at its kept length is a whole reply, and so is a head whose
  // body is not wanted, whatever became of that body.
  if ((out.code == CURLE_WRITE_ERROR && out.transfer.error_body_cut) || out.transfer.body_unread) {
    out.code = CURLE_OK;
  }
  out.effective = info_text(handle, CURLINFO_EFFECTIVE_URL);
  // From the head: libcurl works out no redirect URL for a transfer that stopped early.
  if (const auto location = find_header(out.transfer.head.headers, "Location"); location && !location->empty()) {
    out.redirect_url = resolve_location(out.effective, *location);
  }
  return out;
}

}  // namespace

// One easy handle and one multi handle per client: the multi handle keeps the connection
// cache, so requests of the same client reuse connections. The easy handle is added to it for
// one request at a time.
struct HttpClient::Connection {
  std::mutex mutex;
  curl::Easy handle;
  curl::Multi multi;  // destroyed first: it closes the cached connections
};

HttpClient::HttpClient(ClientOptions options) : options_(options), connection_(std::make_unique<Connection>()) {
  curl::ensure_initialised();
  connection_->handle.reset(curl_easy_init());
  connection_->multi.reset(curl_multi_init());
  if (!connection_->handle || !connection_->multi) {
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
    std::optional<HopOutcome> outcome =
        perform_hop(connection_->multi.get(), handle, options_.connect_timeout, deadline, hop, request);
    if (!outcome) return std::unexpected(ClientError(ErrorKind::Builder));
    const curl::ReplyHead& head = outcome->transfer.head;
    std::string effective = display_url(outcome->effective);

    if (outcome->code != CURLE_OK) {
      // A failure after a final reply's headers is a body error; one on the way to the reply,
      // or while a redirect was being received, belongs to the request.
      if (head.complete && head.status >= 200 && !is_redirect(head.status, outcome->redirect_url) &&
          is_after_head_failure(outcome->code)) {
        return Response(head.status, head.headers, body_error(outcome->transfer, effective), effective);
      }
      return std::unexpected(ClientError(ErrorKind::Request, std::move(effective)));
    }
    // A connection closed inside the head leaves libcurl content; nothing usable arrived.
    if (!head.complete || head.status < 100) {
      return std::unexpected(ClientError(ErrorKind::Request, std::move(effective)));
    }
    RedirectDecision decision = decide_redirect(
        {outcome->effective, origin, hop.method, head.status, outcome->redirect_url, redirects});
    if (std::holds_alternative<FinalReply>(decision)) {
      return Response(head.status, std::move(outcome->transfer.head.headers), std::move(outcome->transfer.body),
                      std::move(effective));
    }
    if (auto* refused = std::get_if<ClientError>(&decision)) return std::unexpected(std::move(*refused));
    auto& follow = std::get<FollowRedirect>(decision);
    hop.method = follow.method;
    if (follow.drop_body) {
      hop.body.reset();
      erase_header(hop.headers, "Content-Type");
    }
    if (follow.drop_authorization) erase_header(hop.headers, "Authorization");
    hop.url = std::move(follow.next.request);
    origin = std::move(follow.next.origin);
  }
}

HttpClient build_http_client() { return build_http_client(ClientOptions{}); }

HttpClient build_http_client(const ClientOptions& options) { return HttpClient(options); }

}  // namespace quillmere::http
