#pragma once

// A one-connection HTTP peer on 127.0.0.1 that writes raw bytes, for replies that no proper
// server sends: a head followed by silence, or by bytes that never end.
//
//   RawPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");  // then holds still
//   client.send(Request(Method::Get, peer.url() + "/x"));
//
// It accepts one connection, reads the request head and its Content-Length body, writes
// `head`, then writes `repeated` over and over (when given) until `repeat_limit` bytes or the
// client stops taking them, then keeps the connection open, silent, until the client closes
// it. Each connection ends by `hold` at the latest, and at once when the peer is destroyed.
// With `connections` above one, the next connection is served the same way once the last has
// ended. hung_up_by_client() then tells whether the client gave up on every one of them first.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "core/unique_fd.hpp"

namespace quillmere::testing {

class RawPeer {
 public:
  struct Script {
    std::string head;
    std::string repeated;
    std::uint64_t repeat_limit = 0;
    std::chrono::seconds hold{30};
    int connections = 1;
  };

  explicit RawPeer(Script script);
  // Writes the head, then holds still.
  explicit RawPeer(std::string head, std::chrono::seconds hold = std::chrono::seconds(30))
      : RawPeer(Script{std::move(head), {}, 0, hold}) {}
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string url() const;
  // Bytes of `repeated` written so far.
  std::uint64_t repeated_bytes() const noexcept { return repeated_bytes_.load(); }
  // Whether the client closed every connection while the peer still held it open.
  bool hung_up_by_client() const noexcept { return hang_ups_.load() == script_.connections; }
  // Connections accepted so far.
  int connections_served() const noexcept { return served_.load(); }
  // Waits until the peer has finished with its connection.
  void join();

 private:
  void serve();
  // One connection, start to end; false when the peer is being destroyed.
  bool serve_one();

  Script script_;
  UniqueFd listener_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  int port_ = 0;
  std::atomic<std::uint64_t> repeated_bytes_{0};
  std::atomic<int> served_{0};
  std::atomic<int> hang_ups_{0};
  std::thread thread_;
};

}  // namespace quillmere::testing
