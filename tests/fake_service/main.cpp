// quillmere-fake-service [--api-key KEY] [--port PORT] [--control] [--demo]
// Starts the fake proofing service on loopback (PORT, or a free port), prints the port on one
// line and serves until SIGINT or SIGTERM. With --control it also starts the control server
// (control.hpp) and prints its port on a second line. --demo seeds galleries whose client has
// selected and annotated photos (a.jpg, b.jpg, c.jpg), for trying the export by hand.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "fake_service/control.hpp"
#include "fake_service/fake_service.hpp"

namespace {

int usage() {
  std::fputs("usage: quillmere-fake-service [--api-key KEY] [--port PORT] [--control] [--demo]\n", stderr);
  return 2;
}

void seed_demo_galleries(quillmere::testing::FakeState& s) {
  using quillmere::testing::AnnotationSeed;
  using quillmere::testing::FakeGallery;
  using quillmere::testing::FakePhoto;
  FakeGallery wedding{.id = "demo-1", .name = "Demo wedding", .access_token = "demo-token-1"};
  wedding.client_reference = "REF-042";
  wedding.target_selection_count = 2;
  wedding.locked_at = "2024-06-01T10:00:00Z";
  wedding.photos = {
      FakePhoto{.id = "p1", .file_name = "a.jpg", .selected = true, .annotation = AnnotationSeed{.text = "Crop tighter"}},
      FakePhoto{.id = "p2",
                .file_name = "b.jpg",
                .selected = true,
                .annotation = AnnotationSeed{.has_audio = true, .audio_extension = "m4a", .has_drawing = true},
                .audio = "fake audio",
                .drawing = "\x89PNG fake drawing"},
      FakePhoto{.id = "p3", .file_name = "c.jpg", .annotation = AnnotationSeed{.text = "Lovely light"}},
  };
  FakeGallery portraits{.id = "demo-2", .name = "Studio portraits", .access_token = "demo-token-2"};
  portraits.photos = {FakePhoto{.id = "q1", .file_name = "a.jpg"}};
  s.galleries.push_back(std::move(wedding));
  s.galleries.push_back(std::move(portraits));
}

}  // namespace

int main(int argc, char** argv) {
  std::string api_key;
  int port = 0;
  bool control = false;
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--api-key") == 0 && i + 1 < argc) {
      api_key = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
      if (port <= 0 || port > 65535) return usage();
    } else if (std::strcmp(argv[i], "--control") == 0) {
      control = true;
    } else if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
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
  if (demo) service.edit(seed_demo_galleries);
  std::optional<quillmere::testing::ControlServer> control_server;
  if (control) control_server.emplace(service);
  std::printf("%d\n", service.port());
  if (control_server) std::printf("%d\n", control_server->port());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
