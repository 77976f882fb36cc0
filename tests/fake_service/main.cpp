// quillmere-fake-service [--api-key KEY] [--demo]
// Starts the fake proofing service on a free loopback port, prints the port on one line and
// serves until SIGINT or SIGTERM. --demo seeds galleries whose client has selected and annotated
// photos (a.jpg, b.jpg, c.jpg), for trying the export by hand.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "fake_service/fake_service.hpp"

namespace {

quillmere::testing::FakePhoto demo_photo(std::string id, std::string file_name, bool selected) {
  quillmere::testing::FakePhoto photo;
  photo.id = std::move(id);
  photo.file_name = std::move(file_name);
  photo.selected = selected;
  return photo;
}

quillmere::testing::FakeGallery demo_gallery(std::string id, std::string name) {
  quillmere::testing::FakeGallery gallery;
  gallery.access_token = "token-" + id;
  gallery.id = std::move(id);
  gallery.name = std::move(name);
  return gallery;
}

void seed_demo_galleries(quillmere::testing::FakeState& s) {
  quillmere::testing::FakeGallery wedding = demo_gallery("demo-1", "Demo wedding");
  wedding.client_reference = "REF-042";
  wedding.target_selection_count = 2;
  wedding.locked_at = "2024-06-01T10:00:00Z";
  wedding.photos = {demo_photo("p1", "a.jpg", true), demo_photo("p2", "b.jpg", true), demo_photo("p3", "c.jpg", false)};
  wedding.photos[0].annotation.emplace().text = "Crop tighter";
  auto& voice = wedding.photos[1].annotation.emplace();
  voice.has_audio = true;
  voice.audio_extension = "m4a";
  voice.has_drawing = true;
  wedding.photos[1].audio = "fake audio";
  wedding.photos[1].drawing = "\x89PNG fake drawing";
  wedding.photos[2].annotation.emplace().text = "Lovely light";

  quillmere::testing::FakeGallery portraits = demo_gallery("demo-2", "Studio portraits");
  portraits.photos = {demo_photo("q1", "a.jpg", false)};
  s.galleries.push_back(std::move(wedding));
  s.galleries.push_back(std::move(portraits));
}

}  // namespace

int main(int argc, char** argv) {
  std::string api_key;
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--api-key") == 0 && i + 1 < argc) {
      api_key = argv[++i];
    } else if (std::strcmp(argv[i], "--demo") == 0) {
      demo = true;
    } else {
      std::fputs("usage: quillmere-fake-service [--api-key KEY] [--demo]\n", stderr);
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
  if (demo) service.edit(seed_demo_galleries);
  std::printf("%d\n", service.port());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
