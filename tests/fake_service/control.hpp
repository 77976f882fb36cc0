#pragma once

// A second loopback server through which a test in another process scripts a running
// FakeService and reads what it received. JSON in and out:
//   GET  /state                      galleries with their photos, uploads (sizes) and lock state
//   GET  /uploads/{gallery}/{i}/photo | /thumbnail   the bytes of one received upload
//   POST /galleries/{gallery}/photos  [{"id","fileName","selected","text","audio","audioExtension",
//                                       "drawing"}]  client photos (annotation when any of text,
//                                       audio, drawing is given)
//   POST /galleries/{gallery}/lock   the client marks the selection done
//   POST /script   {"method","path","always":false,"replies":[{"status","body","dropConnection",
//                   "passThrough","delayMs"}]}
//   POST /clear-scripts
//   GET  /requests  [{"method","target"}]

#include <memory>

#include "fake_service/fake_service.hpp"

namespace quillmere::testing {

class ControlServer {
 public:
  explicit ControlServer(FakeService& service);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  int port() const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillmere::testing
