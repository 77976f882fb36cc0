// quillmere-fake-service [--api-key KEY] [--port PORT] [--control]
// Starts the fake proofing service on loopback (PORT, or a free port), prints the port on one
// line and serves until SIGINT or SIGTERM. With --control it also starts the control server
// (control.hpp) and prints its port on a second line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "fake_service/control.hpp"
#include "fake_service/fake_service.hpp"

namespace {

int usage() {
  std::fputs("usage: quillmere-fake-service [--api-key KEY] [--port PORT] [--control]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string api_key;
  int port = 0;
  bool control = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--api-key") == 0 && i + 1 < argc) {
      api_key = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
      if (port <= 0 || port > 65535) return usage();
    } else if (std::strcmp(argv[i], "--control") == 0) {
      control = true;
    } else {
      return usage();
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  quillmere::testing::FakeService service(port);
  if (!api_key.empty()) service.edit([&](quillmere::testing::FakeState& s) { s.api_key = api_key; });
  std::optional<quillmere::testing::ControlServer> control_server;
  if (control) control_server.emplace(service);
  std::printf("%d\n", service.port());
  if (control_server) std::printf("%d\n", control_server->port());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
