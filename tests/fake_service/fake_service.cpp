#include "fake_service/fake_service.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fake_service/endpoints.hpp"

namespace quillmere::testing {
namespace {

// cpp-httplib parses multipart bodies itself and keeps no raw bytes; the pre-routing handler
// moves the real Content-Type aside under this name so the body arrives whole.
constexpr const char* kHiddenContentType = "X-Fake-Service-Content-Type";
// Each open connection holds one pool thread while it is served, so delayed replies, endless
// bodies and idle keep-alive connections each occupy one.
constexpr std::size_t kWorkerThreads = 32;
// Requests one connection may carry: enough that the service, like a real one, never ends a
// connection of a test's client itself.
constexpr std::size_t kRequestsPerConnection = 1000;

// Lengths must match too; the cast to unsigned char keeps bytes above 127 valid input to
// std::tolower.
bool equals_ignore_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Whole match of a path against a pattern in which "*" stands for any run of non-"/" bytes.
bool path_matches(std::string_view pattern, std::string_view path) {
  // An empty pattern matches only an empty rest of path.
  if (pattern.empty()) return path.empty();
  if (pattern.front() == '*') {
    for (std::size_t n = 0;; ++n) {
      if (path_matches(pattern.substr(1), path.substr(n))) return true;
      if (n >= path.size() || path[n] == '/') return false;
    }
  }
  // Any other pattern byte must equal the next path byte exactly, case included.
  return !path.empty() && pattern.front() == path.front() && path_matches(pattern.substr(1), path.substr(1));
}

// One registered script; next indexes the reply the next match takes and is advanced only for
// one-shot sequences, which are never stored empty.
struct Script {
  std::string method;
  std::string pattern;
  std::vector<ScriptedReply> replies;
  std::size_t next = 0;

  bool matches(const RecordedRequest& request) const {
    // The pattern is matched against the path without its query, so a pattern cannot name query
    // parameters.
    return (method == "*" || method == request.method) && path_matches(pattern, request.path);
  }
};

// Copies a cpp-httplib request into the form tests inspect, undoing the pre-routing Content-Type
// swap and decoding multipart bodies.
RecordedRequest record(const httplib::Request& req) {
  RecordedRequest out;
  out.method = req.method;
  out.target = req.target;
  out.path = req.target.substr(0, req.target.find('?'));
  const bool hidden = req.has_header(kHiddenContentType);
  for (const auto& [name, value] : req.headers) {
    // When the swap happened, the Content-Type present is the substituted application/octet-stream
    // and is dropped; the hidden header then brings the original value back under its real name.
    if (hidden && equals_ignore_case(name, "Content-Type")) continue;
    if (equals_ignore_case(name, kHiddenContentType)) {
      out.headers.emplace_back("Content-Type", value);
    } else if (!equals_ignore_case(name, "REMOTE_ADDR") && !equals_ignore_case(name, "REMOTE_PORT") &&
               !equals_ignore_case(name, "LOCAL_ADDR") && !equals_ignore_case(name, "LOCAL_PORT")) {
      // The REMOTE_ and LOCAL_ address and port entries are connection details cpp-httplib adds,
      // not headers the client sent, so they are not recorded.
      out.headers.emplace_back(name, value);
    }
  }
  out.body = req.body;
  out.remote_port = req.remote_port;
  // A body whose Content-Type names a boundary is marked multipart even when it fails to parse;
  // parts is then empty.
  if (const std::optional<std::string> type = out.header("Content-Type")) {
    if (const std::optional<std::string> boundary = multipart_boundary(*type)) {
      out.multipart = true;
      out.parts = parse_multipart(out.body, *boundary).value_or(std::vector<ReceivedPart>{});
    }
  }
  return out;
}

// Lets unique_ptr close the /proc directory on every return path.
struct DirCloser {
  void operator()(DIR* dir) const noexcept { closedir(dir); }
};

// Port in host order for IPv4 or IPv6 addresses; -1 for any other family, which never equals a
// real port.
int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Calls `act` on every connected socket of this process whose local port is `local_port`
// (and whose peer port is `peer_port`, unless that is -1). cpp-httplib does not hand out its
// sockets; they are found by their port numbers.
template <typename Act>
void for_each_connection(int local_port, int peer_port, Act act) {
  // Every open descriptor number of this process appears as an entry here.
  const std::unique_ptr<DIR, DirCloser> dir(opendir("/proc/self/fd"));
  if (!dir) return;
  while (const dirent* entry = readdir(dir.get())) {
    const int fd = std::atoi(entry->d_name);
    // Skips "." and ".." (atoi gives 0) and the standard streams.
    if (fd <= 2) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    // Descriptors that are not sockets, the directory's own included, fail getsockname; listening
    // sockets have no peer and fail getpeername, so only connected sockets reach act.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
    if (port_of(local) != local_port || (peer_port != -1 && port_of(peer) != peer_port)) continue;
    act(fd);
  }
}

// Writes bytes straight onto the request's connection and closes it; the reply cpp-httplib
// then tries to send meets a closed socket.
void send_raw(const httplib::Request& req, const std::string& bytes) {
  // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; partial sends
  // are resumed until all bytes are out or a send fails.
  for_each_connection(req.local_port, req.remote_port, [&bytes](int fd) {
    std::string_view rest(bytes);
    while (!rest.empty()) {
      const ssize_t sent = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    // shutdown ends the connection but leaves the descriptor open for cpp-httplib, which still
    // holds it.
    shutdown(fd, SHUT_RDWR);
  });
}

// Resets the server side of the request's connection, so the client gets no reply at all.
void drop_connection(const httplib::Request& req) {
  for_each_connection(req.local_port, req.remote_port, [](int fd) {
    // A zero linger time makes closing the socket abort the connection with a reset rather than an
    // orderly end.
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    shutdown(fd, SHUT_RDWR);
  });
}

// A Content-Type entry among the headers replaces content_type instead of being set as a header.
// Nothing is set when both body and type end up empty, as with ScriptedReply::empty(204), so such
// a reply carries no body and no Content-Type.
void write_reply(httplib::Response& res, int status, const std::string& body, const std::string& content_type,
                 const HeaderList& headers) {
  res.status = status;
  std::string type = content_type;
  for (const auto& [name, value] : headers) {
    if (equals_ignore_case(name, "Content-Type")) {
      type = value;
    } else {
      res.set_header(name, value);
    }
  }
  if (!body.empty() || !type.empty()) res.set_content(body, type);
}

}  // namespace

// Every value whose name matches regardless of case, in received order; empty when none does.
std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : headers) {
    if (equals_ignore_case(key, name)) out.push_back(value);
  }
  return out;
}

// Stops at the first match, so a repeated header yields its first value.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignore_case(key, name)) return value;
  }
  return std::nullopt;
}

// The first part with exactly this name, or nullptr.
const ReceivedPart* RecordedRequest::part(std::string_view name) const {
  const auto it = std::ranges::find(parts, name, &ReceivedPart::name);
  return it == parts.end() ? nullptr : &*it;
}

// The content type stays at the field's default, application/json.
ScriptedReply ScriptedReply::json(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

ScriptedReply ScriptedReply::text(int status, std::string body, std::string content_type) {
  ScriptedReply reply = json(status, std::move(body));
  reply.content_type = std::move(content_type);
  return reply;
}

// nlohmann::json escapes the code, so any text yields a well-formed JSON body.
ScriptedReply ScriptedReply::error_code(int status, std::string_view code) {
  return json(status, nlohmann::json{{"code", code}}.dump());
}

// Both body and content type are empty, so write_reply sets no content at all.
ScriptedReply ScriptedReply::empty(int status) { return text(status, "", ""); }

ScriptedReply ScriptedReply::redirect(int status, std::string location) {
  ScriptedReply reply = empty(status);
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

ScriptedReply ScriptedReply::drop_connection() {
  ScriptedReply reply;
  reply.action = Action::DropConnection;
  return reply;
}

// The body keeps its full size, which becomes the Content-Length that handle announces before
// sending only half.
ScriptedReply ScriptedReply::truncated(int status, std::string body) {
  ScriptedReply reply = json(status, std::move(body));
  reply.action = Action::TruncateBody;
  return reply;
}

ScriptedReply ScriptedReply::pass_through() {
  ScriptedReply reply;
  reply.action = Action::PassThrough;
  return reply;
}

ScriptedReply ScriptedReply::raw(std::string bytes) {
  ScriptedReply reply;
  reply.action = Action::RawBytes;
  reply.body = std::move(bytes);
  return reply;
}

// The body stays empty; handle streams filler through send_endless instead.
ScriptedReply ScriptedReply::endless(int status, std::optional<std::uint64_t> declared_length,
                                     std::chrono::seconds limit) {
  ScriptedReply reply = text(status, "", "application/json");
  reply.action = Action::EndlessBody;
  reply.declared_length = declared_length;
  reply.limit = limit;
  return reply;
}

// Returns the reply itself so calls chain on a factory's result, as in ScriptedReply::json(200,
// "{}").after(...).
ScriptedReply& ScriptedReply::after(std::chrono::milliseconds wait) {
  delay = wait;
  return *this;
}

ScriptedReply& ScriptedReply::with_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

// Binding port 0 lets the kernel pick a free loopback port; the socket is closed right after the
// port is read back, so nothing listens there.
int unused_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The pointer points into galleries and holds only until that vector is resized.
FakeGallery* FakeState::find_gallery(std::string_view id) {
  const auto it = std::ranges::find(galleries, id, &FakeGallery::id);
  return it == galleries.end() ? nullptr : &*it;
}

// Shared between the server's worker threads and the FakeService methods; mutex guards stopping,
// state, recorded, sequences and standing.
struct FakeService::Impl {
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  FakeState state;
  std::vector<RecordedRequest> recorded;
  std::vector<Script> sequences;
  std::vector<Script> standing;
  httplib::Server server;
  // Stays -1 until binding succeeds.
  int port = -1;
  std::thread listener;

  // Callers hold mutex. One-shot sequences are tried in the order they were added, so the oldest
  // matching one answers with its next reply and is erased once used up; standing scripts then
  // answer with their single reply every time.
  std::optional<ScriptedReply> next_scripted(const RecordedRequest& request) {
    for (auto it = sequences.begin(); it != sequences.end(); ++it) {
      if (!it->matches(request)) continue;
      ScriptedReply reply = it->replies[it->next++];
      // The reply was copied out before erase, so erasing the sequence cannot affect it.
      if (it->next >= it->replies.size()) sequences.erase(it);
      return reply;
    }
    for (const Script& script : standing) {
      if (script.matches(request)) return script.replies.front();
    }
    return std::nullopt;
  }

  // Waits out a scripted delay; cut short when the service stops.
  void pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex);
    // The predicate ends the wait as soon as the destructor sets stopping and notifies.
    wake.wait_for(lock, delay, [this] { return stopping; });
  }

  void send_endless(httplib::Response& res, const ScriptedReply& reply) {
    res.status = reply.status;
    // The time limit counts from when the reply is set up, not from the first byte sent.
    const auto until = std::chrono::steady_clock::now() + reply.limit;
    auto provide = [this, until](std::size_t, httplib::DataSink& sink) {
      // 64 KiB of spaces, written again on each call.
      static const std::string chunk(std::size_t{1} << 16, ' ');
      {
        const std::lock_guard lock(mutex);
        // Returning false ends the body, so stopping the service cuts the stream off.
        if (stopping) return false;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      // A write the closed client no longer accepts returns false and also ends the stream.
      return sink.write(chunk.data(), chunk.size());
    };
    // With a declared length the client expects that many bytes; otherwise chunked encoding leaves
    // the end open.
    if (reply.declared_length) {
      res.set_content_provider(*reply.declared_length, reply.content_type,
                               [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return provide(offset, sink);
                               });
    } else {
      res.set_chunked_content_provider(reply.content_type,
                                       [provide](std::size_t offset, httplib::DataSink& sink) {
                                         return provide(offset, sink);
                                       });
    }
  }

  // Records the request and picks its script under one lock, so the recorded order and the order
  // scripts are consumed agree; the delay and the reply itself happen outside it, so other
  // connections are served meanwhile.
  void handle(const httplib::Request& req, httplib::Response& res) {
    const RecordedRequest request = record(req);
    std::optional<ScriptedReply> scripted;
    {
      const std::lock_guard lock(mutex);
      recorded.push_back(request);
      scripted = next_scripted(request);
    }
    if (scripted) {
      if (scripted->delay.count() > 0) pause(scripted->delay);
      switch (scripted->action) {
        case ScriptedReply::Action::DropConnection:
          drop_connection(req);
          return;
        case ScriptedReply::Action::Answer:
          write_reply(res, scripted->status, scripted->body, scripted->content_type, scripted->headers);
          return;
        case ScriptedReply::Action::TruncateBody:
          res.status = scripted->status;
          // Announces the full length but writes only half the body, 4 bytes of a 9-byte body for
          // example, then returns false so the body ends short.
          res.set_content_provider(scripted->body.size(), scripted->content_type,
                                   [body = scripted->body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     sink.write(body.data(), body.size() / 2);
                                     return false;
                                   });
          return;
        case ScriptedReply::Action::RawBytes:
          send_raw(req, scripted->body);
          return;
        case ScriptedReply::Action::EndlessBody:
          send_endless(res, *scripted);
          return;
        // Falls through to the state's own answer, which still carries the script's headers.
        case ScriptedReply::Action::PassThrough:
          break;
      }
    }
    EndpointReply reply;
    {
      const std::lock_guard lock(mutex);
      // State is shared with edit() and state(), so the answer is built under the lock.
      reply = answer_from_state(state, request);
    }
    write_reply(res, reply.status, reply.body, reply.content_type, scripted ? scripted->headers : HeaderList{});
  }
};

namespace {

// Clients of this process and of the processes it starts reach the fake directly, even on a
// machine whose environment names a proxy.
void bypass_proxies_for_loopback() {
  std::string hosts = "127.0.0.1,localhost";
  if (const char* lower = std::getenv("no_proxy"); lower != nullptr && *lower != '\0') {
    if (std::string_view(lower).find("127.0.0.1") != std::string_view::npos) return;
    hosts = std::string(lower) + "," + hosts;
  } else if (const char* upper = std::getenv("NO_PROXY"); upper != nullptr && *upper != '\0') {
    hosts = std::string(upper) + "," + hosts;
  }
  setenv("no_proxy", hosts.c_str(), 1);
}

}  // namespace

// Everything cpp-httplib must know is configured before binding, then listen_after_bind runs on
// its own thread; Impl lives behind a unique_ptr, so the reference the handlers capture stays
// valid for the object's lifetime.
FakeService::FakeService(int port) : impl_(std::make_unique<Impl>()) {
  bypass_proxies_for_loopback();
  Impl& impl = *impl_;
  // cpp-httplib takes ownership of the queue it is given.
  impl.server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  impl.server.set_keep_alive_max_count(kRequestsPerConnection);
  // Runs before routing; returning Unhandled lets the request go on to the handlers below.
  impl.server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    if (req.is_multipart_form_data()) {
      // The request object is cpp-httplib's own non-const local; only its headers change.
      auto& headers = const_cast<httplib::Request&>(req).headers;
      const std::string type = req.get_header_value("Content-Type");
      // Replacing the multipart type with application/octet-stream keeps cpp-httplib from parsing
      // the body into form fields, so req.body holds the raw bytes that record() parses.
      headers.erase("Content-Type");
      headers.emplace("Content-Type", "application/octet-stream");
      headers.emplace(kHiddenContentType, type);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const auto handler = [&impl](const httplib::Request& req, httplib::Response& res) { impl.handle(req, res); };
  // The ".*" pattern routes every path of these five methods to the same handler; other methods
  // are not routed.
  impl.server.Get(".*", handler);
  impl.server.Post(".*", handler);
  impl.server.Put(".*", handler);
  impl.server.Delete(".*", handler);
  impl.server.Patch(".*", handler);

  if (port > 0) {
    // bind_to_port reports success as a bool and bind_to_any_port returns the chosen port or a
    // negative value; both end in impl.port.
    impl.port = impl.server.bind_to_port("127.0.0.1", port) ? port : -1;
  } else {
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
  }
  if (impl.port <= 0) throw std::runtime_error("fake service: cannot bind a port on 127.0.0.1");
  impl.listener = std::thread([&impl] { impl.server.listen_after_bind(); });
  // stop() only reaches a server that is already running.
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Order matters: stopping wakes paused handlers and ends endless bodies, stop() ends the accept
// loop, the shutdowns release workers held by open connections, and only then can the listener
// thread be joined.
FakeService::~FakeService() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->server.stop();
  // Idle keep-alive connections would hold their worker threads for seconds.
  for_each_connection(impl_->port, -1, [](int fd) { shutdown(fd, SHUT_RDWR); });
  if (impl_->listener.joinable()) impl_->listener.join();
}

int FakeService::port() const noexcept { return impl_->port; }

std::string FakeService::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

// The callback runs while the lock is held, so it must not call other FakeService methods, which
// take the same non-recursive mutex.
void FakeService::edit(const std::function<void(FakeState&)>& change) {
  const std::lock_guard lock(impl_->mutex);
  change(impl_->state);
}

// Returns a copy, so later changes do not show in it.
FakeState FakeService::state() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

void FakeService::script(std::string method, std::string path_pattern, std::vector<ScriptedReply> replies) {
  // An empty sequence is ignored, which keeps replies[next] in range in next_scripted.
  if (replies.empty()) return;
  const std::lock_guard lock(impl_->mutex);
  impl_->sequences.push_back({std::move(method), std::move(path_pattern), std::move(replies)});
}

void FakeService::script_always(std::string method, std::string path_pattern, ScriptedReply reply) {
  const std::lock_guard lock(impl_->mutex);
  // Stored as a one-element script whose next is never advanced.
  impl_->standing.push_back({std::move(method), std::move(path_pattern), {std::move(reply)}});
}

void FakeService::clear_scripts() {
  const std::lock_guard lock(impl_->mutex);
  impl_->sequences.clear();
  impl_->standing.clear();
}

// Returns a copy taken under the lock.
std::vector<RecordedRequest> FakeService::requests() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::size_t FakeService::request_count() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->recorded.size();
}

void FakeService::clear_requests() {
  const std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

}  // namespace quillmere::testing
