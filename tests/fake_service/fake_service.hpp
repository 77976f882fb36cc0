#pragma once

// An in-memory proofing service on 127.0.0.1 for tests and benchmarks.
//
//   quillmere::testing::FakeService service;                 // listens on a free port
//   std::string url = service.url();                          // "http://127.0.0.1:PORT", the serverUrl
//   service.edit([](FakeState& s) { s.account.plan = "free"; });
//   service.script("PUT", "/me/logo", {ScriptedReply::json(500, "{}"), ScriptedReply::drop_connection()});
//   service.script_always("POST", "/galleries/*/photos", ScriptedReply::error_code(503, "busy"));
//   ... run a command ...
//   auto requests = service.requests();                      // method, raw target, headers, body, parts
//
// Every request is recorded. A request first meets the scripts: the oldest one-shot sequence
// whose method and path pattern match answers with its next reply (its delay first); when the
// sequence is used up it is dropped. Then the standing replies (script_always). Otherwise the
// service answers from its state: the bearer token must be "Bearer " + FakeState::api_key
// (except GET /languages), else 401 {"code":"unauthorized"}.
//
// Endpoints: GET/PUT /me, GET /languages, PUT /me/language, PUT/DELETE /me/logo,
// GET/POST /galleries, DELETE /galleries/{id}, PUT /galleries/{id}/unlock,
// POST /galleries/{id}/photos (multipart "photos" and "thumbnails"),
// GET /galleries/{id}/selections, GET /galleries/{id}/annotated-photos,
// GET /galleries/{id}/photos/{photoId}/annotation/audio and .../annotation/drawing.
// Identifiers in paths are percent-decoded segment by segment.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_service/multipart_parser.hpp"

namespace quillmere::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string target;  // the raw request target, e.g. "/galleries/a%2Fb/unlock"
  std::string path;    // the target without its query
  HeaderList headers;  // as received (grouped by name, case kept)
  std::string body;
  bool multipart = false;
  std::vector<ReceivedPart> parts;  // decoded parts of a multipart body
  int remote_port = -1;             // the client's port: equal ports mean a reused connection

  // Every value of the header, compared without regard to case.
  std::vector<std::string> header_values(std::string_view name) const;
  // The first value of the header.
  std::optional<std::string> header(std::string_view name) const;
  const ReceivedPart* part(std::string_view name) const;
};

// One scripted answer. Build with the factories; chain after() and with_header().
struct ScriptedReply {
  enum class Action { Answer, DropConnection, TruncateBody, PassThrough, RawBytes, EndlessBody };

  Action action = Action::Answer;
  int status = 200;
  std::string body;
  HeaderList headers;  // a Content-Type here wins over the factory's
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
  std::optional<std::uint64_t> declared_length;   // EndlessBody
  std::chrono::seconds limit{0};                  // EndlessBody

  static ScriptedReply json(int status, std::string body);
  static ScriptedReply text(int status, std::string body, std::string content_type = "text/plain");
  // {"code": code} with the status.
  static ScriptedReply error_code(int status, std::string_view code);
  static ScriptedReply empty(int status);
  // A redirect to `location` (absolute, or a path on this service).
  static ScriptedReply redirect(int status, std::string location);
  // Closes the connection without a reply (after the delay).
  static ScriptedReply drop_connection();
  // Sends the status and headers with the full Content-Length, then half the body, then
  // closes the connection.
  static ScriptedReply truncated(int status, std::string body);
  // Lets the service's own handler answer (after the delay).
  static ScriptedReply pass_through();
  // Writes exactly these bytes on the connection, then closes it (no HTTP framing added).
  static ScriptedReply raw(std::string bytes);
  // A body that does not end: with `declared_length` a Content-Length of that many bytes,
  // otherwise chunked. It is sent as fast as the client reads, for at most `limit` (so a
  // test that goes wrong still ends), and stops when the client closes.
  static ScriptedReply endless(int status, std::optional<std::uint64_t> declared_length = std::nullopt,
                               std::chrono::seconds limit = std::chrono::seconds(120));

  ScriptedReply& after(std::chrono::milliseconds wait);
  ScriptedReply& with_header(std::string name, std::string value);
};

struct AnnotationSeed {
  std::optional<std::string> text;
  bool has_audio = false;
  std::optional<std::string> audio_extension;
  bool has_drawing = false;
};

// A photo of a gallery as the client sees it on the service.
struct FakePhoto {
  std::string id;
  std::string file_name;
  bool selected = false;
  std::optional<AnnotationSeed> annotation;  // a photo with one is listed as annotated
  std::optional<std::string> audio;          // bytes served at .../annotation/audio
  std::optional<std::string> drawing;        // bytes served at .../annotation/drawing
};

// A photo received by POST /galleries/{id}/photos.
struct UploadedPhoto {
  std::string file_name;  // the "photos" part's file name
  std::string photo;
  std::string thumbnail;
  std::vector<ReceivedPart> parts;
};

struct FakeGallery {
  std::string id;
  std::string name;
  std::string access_token;
  std::string created_at = "2024-01-01T00:00:00Z";
  std::string style = "classic";
  std::optional<std::string> client_reference;
  std::optional<std::uint32_t> target_selection_count;
  std::optional<std::string> locked_at;
  std::vector<FakePhoto> photos;
  std::vector<UploadedPhoto> uploads;
  nlohmann::json create_request;  // the body of the POST that created it

  std::uint64_t photo_count() const { return photos.size() + uploads.size(); }
};

struct FakeLogo {
  std::string file_name;
  std::string bytes;
};

struct FakeAccount {
  std::string plan = "pro";
  std::string email = "studio@example.com";
  std::string notification_email = "notify@example.com";
  std::string language = "en";
  std::optional<std::uint32_t> total_photo_limit = 5000;
  std::uint32_t total_photos_used = 120;
  std::optional<FakeLogo> logo;
};

struct FakeLanguage {
  std::string code;
  std::string label;
};

struct FakeState {
  std::string api_key = "test-key";
  FakeAccount account;
  std::vector<FakeLanguage> languages{{"en", "English"}, {"fr", "Français"}, {"de", "Deutsch"}};
  std::vector<FakeGallery> galleries;                   // in listing order
  std::optional<std::size_t> gallery_limit;             // POST /galleries beyond it: 403 galleryLimitReached
  std::optional<std::size_t> photos_per_gallery_limit;  // uploads beyond it: 403 photoLimitReached
  std::uint64_t next_id = 1;

  FakeGallery* find_gallery(std::string_view id);
};

// A loopback port on which nothing listens, for refused connections.
int unused_loopback_port();

class FakeService {
 public:
  // Listens on `port` of 127.0.0.1, or on a free one when 0.
  explicit FakeService(int port = 0);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int port() const noexcept;
  // "http://127.0.0.1:PORT"
  std::string url() const;

  // Reads or changes the state under the service's lock.
  void edit(const std::function<void(FakeState&)>& change);
  FakeState state() const;

  // A one-shot sequence of replies for requests whose method ("*" for any) matches and whose
  // raw path matches the pattern: exact text where "*" stands for any run of characters
  // other than "/" ("/galleries/*/photos").
  void script(std::string method, std::string path_pattern, std::vector<ScriptedReply> replies);
  // The same reply for every matching request, after the one-shot sequences.
  void script_always(std::string method, std::string path_pattern, ScriptedReply reply);
  void clear_scripts();

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  void clear_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillmere::testing
