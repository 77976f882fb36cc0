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

quillmere::testing::FakePhoto demo_photo(std::string id, std::string file_name, bool selected) {
  quillmere::testing::FakePhoto photo;
  photo.id = std::move(id);
  photo.file_name = std::move(file_name);
  photo.selected = selected;
  return photo;
}

quillmere::testing::FakeGallery demo_gallery(std::string id, std::string name, std::string token) {
  quillmere::testing::FakeGallery gallery;
  gallery.id = std::move(id);
  gallery.name = std::move(name);
  gallery.access_token = std::move(token);
  return gallery;
}

void seed_demo_galleries(quillmere::testing::FakeState& s) {
  using quillmere::testing::AnnotationSeed;
  auto wedding = demo_gallery("demo-1", "Demo wedding", "demo-token-1");
  wedding.client_reference = "REF-042";
  wedding.target_selection_count = 2;
  wedding.locked_at = "2024-06-01T10:00:00Z";
  auto a = demo_photo("p1", "a.jpg", true);
  a.annotation = AnnotationSeed{};
  a.annotation->text = "Crop tighter";
  auto b = demo_photo("p2", "b.jpg", true);
  b.annotation = AnnotationSeed{};
  b.annotation->has_audio = true;
  b.annotation->audio_extension = "m4a";
  b.annotation->has_drawing = true;
  b.audio = "fake audio";
  b.drawing = "\x89PNG fake drawing";
  auto c = demo_photo("p3", "c.jpg", false);
  c.annotation = AnnotationSeed{};
  c.annotation->text = "Lovely light";
  wedding.photos = {a, b, c};
  auto portraits = demo_gallery("demo-2", "Studio portraits", "demo-token-2");
  portraits.photos = {demo_photo("q1", "a.jpg", false)};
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
