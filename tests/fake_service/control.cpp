#include "fake_service/control.hpp"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace quillmere::testing {
namespace {

using nlohmann::json;

// Uploads are reported by size only; their bytes come from the /uploads route. createRequest
// echoes the body the gallery was created with, and lockedAt is null until the gallery is locked.
json gallery_json(const FakeGallery& gallery) {
  json photos = json::array();
  for (const FakePhoto& photo : gallery.photos) {
    photos.push_back({{"id", photo.id}, {"fileName", photo.file_name}, {"selected", photo.selected}});
  }
  json uploads = json::array();
  for (const UploadedPhoto& upload : gallery.uploads) {
    uploads.push_back({{"fileName", upload.file_name},
                       {"photoBytes", upload.photo.size()},
                       {"thumbnailBytes", upload.thumbnail.size()}});
  }
  return {{"id", gallery.id},
          {"name", gallery.name},
          {"lockedAt", gallery.locked_at ? json(*gallery.locked_at) : json(nullptr)},
          {"photos", photos},
          {"uploads", uploads},
          {"createRequest", gallery.create_request}};
}

// id and fileName are required: at() throws when either is missing, and the guarded wrapper turns
// that into a 400. A seed is made only when text, audio or drawing is present, so audioExtension
// on its own is ignored. The audio and drawing bytes are kept on the photo beside the seed.
FakePhoto client_photo(const json& in) {
  FakePhoto photo;
  photo.id = in.at("id").get<std::string>();
  photo.file_name = in.at("fileName").get<std::string>();
  photo.selected = in.value("selected", false);
  const bool has_text = in.contains("text");
  const bool has_audio = in.contains("audio");
  const bool has_drawing = in.contains("drawing");
  if (has_text || has_audio || has_drawing) {
    AnnotationSeed seed;
    if (has_text) seed.text = in["text"].get<std::string>();
    seed.has_audio = has_audio;
    if (in.contains("audioExtension")) seed.audio_extension = in["audioExtension"].get<std::string>();
    seed.has_drawing = has_drawing;
    photo.annotation = seed;
  }
  if (has_audio) photo.audio = in["audio"].get<std::string>();
  if (has_drawing) photo.drawing = in["drawing"].get<std::string>();
  return photo;
}

// dropConnection wins over passThrough, which wins over a JSON reply; a JSON reply defaults to
// status 200 and body "{}". delayMs defaults to 0 and applies to whichever kind is chosen.
ScriptedReply scripted_reply(const json& in) {
  ScriptedReply reply = in.value("dropConnection", false) ? ScriptedReply::drop_connection()
                        : in.value("passThrough", false)
                            ? ScriptedReply::pass_through()
                            : ScriptedReply::json(in.value("status", 200), in.value("body", std::string("{}")));
  reply.after(std::chrono::milliseconds(in.value("delayMs", 0)));
  return reply;
}

void answer_json(httplib::Response& res, const json& body) { res.set_content(body.dump(), "application/json"); }

// Runs a handler; a malformed request body answers 400 with the parser's message.
template <typename Handler>
auto guarded(Handler handler) {
  return [handler](const httplib::Request& req, httplib::Response& res) {
    // Any std::exception counts here, so a missing key or an oversized index also becomes a 400,
    // not only a parse failure.
    try {
      handler(req, res);
    } catch (const std::exception& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    }
  };
}

}  // namespace

struct ControlServer::Impl {
  httplib::Server server;
  int port = -1;
  std::thread listener;
};

ControlServer::ControlServer(FakeService& service) : impl_(std::make_unique<Impl>()) {
  httplib::Server& server = impl_->server;
  server.Get("/state", guarded([&service](const httplib::Request&, httplib::Response& res) {
               json galleries = json::array();
               for (const FakeGallery& gallery : service.state().galleries) galleries.push_back(gallery_json(gallery));
               answer_json(res, {{"galleries", galleries}});
             }));
  server.Get(R"(/uploads/([^/]+)/(\d+)/(photo|thumbnail))",
             guarded([&service](const httplib::Request& req, httplib::Response& res) {
               // Works on a local FakeState, so the gallery iterator and upload reference stay
               // valid while the service itself may change.
               const FakeState state = service.state();
               const auto& galleries = state.galleries;
               const auto gallery = std::ranges::find(galleries, req.matches[1].str(), &FakeGallery::id);
               // The route admits only digits, but a number too large for unsigned long makes
               // stoul throw, and the request answers 400.
               const std::size_t index = std::stoul(req.matches[2].str());
               if (gallery == galleries.end() || index >= gallery->uploads.size()) {
                 res.status = 404;
                 return;
               }
               const UploadedPhoto& upload = gallery->uploads[index];
               res.set_content(req.matches[3] == "photo" ? upload.photo : upload.thumbnail, "image/jpeg");
             }));
  server.Post(R"(/galleries/([^/]+)/photos)", guarded([&service](const httplib::Request& req, httplib::Response& res) {
                // The body is parsed before edit(), so malformed JSON answers 400 without touching
                // the state.
                const json photos = json::parse(req.body);
                bool found = false;
                service.edit([&](FakeState& state) {
                  FakeGallery* gallery = state.find_gallery(req.matches[1].str());
                  if (gallery == nullptr) return;
                  found = true;
                  // Photos are appended after any the gallery already has; they do not replace
                  // them.
                  for (const json& photo : photos) gallery->photos.push_back(client_photo(photo));
                });
                res.status = found ? 204 : 404;
              }));
  server.Post(R"(/galleries/([^/]+)/lock)", [&service](const httplib::Request& req, httplib::Response& res) {
    bool found = false;
    service.edit([&](FakeState& state) {
      FakeGallery* gallery = state.find_gallery(req.matches[1].str());
      if (gallery == nullptr) return;
      found = true;
      // A fixed timestamp string is set, so every lock reports the same lockedAt.
      gallery->locked_at = "2024-02-01T10:00:00Z";
    });
    res.status = found ? 204 : 404;
  });
  server.Post("/script", guarded([&service](const httplib::Request& req, httplib::Response& res) {
                const json script = json::parse(req.body);
                std::vector<ScriptedReply> replies;
                for (const json& reply : script.at("replies")) replies.push_back(scripted_reply(reply));
                const auto method = script.at("method").get<std::string>();
                const auto path = script.at("path").get<std::string>();
                // With always set, only the first reply is used; an empty list makes at(0) throw,
                // which answers 400.
                if (script.value("always", false)) {
                  service.script_always(method, path, replies.at(0));
                } else {
                  service.script(method, path, std::move(replies));
                }
                res.status = 204;
              }));
  server.Post("/clear-scripts", [&service](const httplib::Request&, httplib::Response& res) {
    service.clear_scripts();
    res.status = 204;
  });
  server.Get("/requests", [&service](const httplib::Request&, httplib::Response& res) {
    json out = json::array();
    for (const RecordedRequest& request : service.requests()) {
      out.push_back({{"method", request.method}, {"target", request.target}});
    }
    answer_json(res, out);
  });

  // Any free port is taken, so tests must read it back through port().
  impl_->port = server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("fake service control: cannot bind a port on 127.0.0.1");
  // The constructor then polls every millisecond until the server runs, so a client may connect as
  // soon as construction returns.
  impl_->listener = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ControlServer::~ControlServer() {
  // stop() makes listen_after_bind return, so the join cannot hang; the join comes before impl_
  // and its server are destroyed.
  impl_->server.stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

int ControlServer::port() const noexcept { return impl_->port; }

}  // namespace quillmere::testing
