/*
 * Runs the scripted raw HTTP peer on a background thread. The constructor binds a loopback
 * listener on a port the kernel picks, opens a wake pipe and starts serve(), which hands each
 * connection to serve_one() in turn. Every blocking step goes through wait_for(), which polls the
 * socket together with the wake pipe, so a single byte written by the destructor ends whatever
 * step is running and lets the thread be joined. The counters are atomics because the test thread
 * reads them while the serving thread writes them.
 */
#include "fake_service/raw_peer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace quillmere::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd, or the wake pipe, or the deadline: true when fd is ready.
bool wait_for(int fd, short events, int wake, Clock::time_point deadline) {
  for (;;) {
    // Rounds the time left up, so a deadline 0.4 ms away still polls for 1 ms instead of giving up
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    // Polls in slices of at most one second; a slice that times out (ready 0) or is interrupted
    // (EINTR) loops back and recomputes the time left.
    const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    // A wake takes precedence even when fd is ready at the same moment.
    if (fds[1].revents != 0) return false;
    return fds[0].revents != 0;
  }
}

// Reads the request head and a Content-Length body; false when the client went away.
bool read_request(int fd, int wake, Clock::time_point deadline) {
  std::string received;
  std::size_t head_end = std::string::npos;
  std::size_t wanted = 0;
  char buffer[16384];
  for (;;) {
    // Done once the head is complete and head_end + Content-Length bytes have arrived; without
    // that header, wanted stays 0 and the head alone is enough.
    if (head_end != std::string::npos && received.size() >= head_end + wanted) return true;
    if (!wait_for(fd, POLLIN, wake, deadline)) return false;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
    // The search runs only until the blank line is found; head_end is then moved past its four
    // bytes, so it indexes the first body byte.
    if (head_end == std::string::npos && (head_end = received.find("\r\n\r\n")) != std::string::npos) {
      head_end += 4;
      std::string lower = received.substr(0, head_end);
      std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // The match is case-insensitive through the lowercased copy, and the leading \r\n keeps it
      // off the request line. 17 is the length of "\r\ncontent-length:", so strtoull starts at the
      // value and skips any spaces itself.
      if (const auto at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
        wanted = std::strtoull(lower.c_str() + at + 17, nullptr, 10);
      }
    }
  }
}

// Writes all of `bytes`; false when the client stopped taking them.
bool write_bytes(int fd, std::string_view bytes, int wake, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!wait_for(fd, POLLOUT, wake, deadline)) return false;
    // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising SIGPIPE,
    // which would end the test process.
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

RawPeer::RawPeer(Script script) : script_(std::move(script)) {
  listener_ = UniqueFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int pipe_ends[2];
  // Port 0 in address lets bind pick a free port, and getsockname reads the chosen port back into
  // address.
  if (!listener_.valid() || bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_.get(), 1) != 0 ||
      getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe2(pipe_ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("raw peer cannot listen");
  }
  wake_read_ = UniqueFd(pipe_ends[0]);
  wake_write_ = UniqueFd(pipe_ends[1]);
  port_ = ntohs(address.sin_port);
  // Started last, once every descriptor the thread uses is set.
  thread_ = std::thread([this] { serve(); });
}

RawPeer::~RawPeer() {
  if (thread_.joinable()) {
    // The byte is never read, so the pipe stays readable. Every later wait_for returns false, and
    // the next serve_one returns false, which stops serve.
    const char stop = 1;
    static_cast<void>(write(wake_write_.get(), &stop, 1));
    thread_.join();
  }
}

void RawPeer::join() {
  if (thread_.joinable()) thread_.join();
}

std::string RawPeer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void RawPeer::serve() {
  for (int i = 0; i < script_.connections; ++i) {
    if (!serve_one()) return;
  }
}

bool RawPeer::serve_one() {
  // One deadline covers accept, the request, every write and the final wait, so a connection lasts
  // at most hold.
  const auto deadline = Clock::now() + script_.hold;
  const int wake = wake_read_.get();
  if (!wait_for(listener_.get(), POLLIN, wake, deadline)) return false;
  const UniqueFd connection(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!connection.valid()) return false;
  ++served_;
  const int fd = connection.get();
  // A client that left early still counts as served but not as a hang-up, and the next connection
  // is taken.
  if (!read_request(fd, wake, deadline) || !write_bytes(fd, script_.head, wake, deadline)) return true;
  if (!script_.repeated.empty()) {
    // repeated_bytes_ is never reset, so the limit is shared across connections. It is checked
    // before each whole chunk, so the count can pass the limit by less than one chunk.
    while (repeated_bytes_.load() < script_.repeat_limit) {
      if (!write_bytes(fd, script_.repeated, wake, deadline)) return true;
      repeated_bytes_ += script_.repeated.size();
    }
  }
  // Silent until the client closes (or sends anything more, which this peer does not expect).
  if (wait_for(fd, POLLIN, wake, deadline)) {
    char byte;
    // An orderly close (0) or an error counts as a hang-up; a received byte, the deadline or a
    // wake does not.
    if (recv(fd, &byte, 1, 0) <= 0) ++hang_ups_;
  }
  return true;
}

}  // namespace quillmere::testing
