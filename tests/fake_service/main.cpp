// quillmere-fake-service [--api-key KEY]
// Starts the fake proofing service on a free loopback port, prints the port on one line and
// serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "fake_service/fake_service.hpp"

int main(int argc, char** argv) {
  std::string api_key;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--api-key") == 0 && i + 1 < argc) {
      api_key = argv[++i];
    } else {
      std::fputs("usage: quillmere-fake-service [--api-key KEY]\n", stderr);
      return 2;
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  quillmere::testing::FakeService service;
  if (!api_key.empty()) service.edit([&](quillmere::testing::FakeState& s) { s.api_key = api_key; });
  std::printf("%d\n", service.port());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
