/*
 * Tests publishing a gallery. It runs whole publishes through the invoke harness against a
 * FakeService, checks how create_gallery reads the creation reply, and checks upload_photo's retry
 * rules against scripted replies and a RawPeer. A publish first POSTs /galleries. It then turns
 * each listed photo into a marked photo and a thumbnail, sends both in one multipart POST per
 * photo, and emits progress events: started, uploadRetrying, photoUploaded, and finally finished
 * or interrupted. In-process tests pass PublishServices with a RefusingEvents sink and placer
 * fakes, to see how often a placer is built, what a throwing photo job does, and when memory is
 * handed back.
 */
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_service/fake_service.hpp"
#include "fake_service/raw_peer.hpp"
#include "imaging/decode.hpp"
#include "imaging/encode.hpp"
#include "publish/gallery_creation.hpp"
#include "publish/photo_upload.hpp"
#include "publish/publish_run.hpp"
#include "support/invoke_harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using nlohmann::json;
using quillmere::testing::FakeService;
using quillmere::testing::FakeState;
using quillmere::testing::HarnessRun;
using quillmere::testing::invoke;
using quillmere::testing::ScriptedReply;
using quillmere::testing::TempDir;
using namespace std::chrono_literals;

// A small flat-colour JPEG of the given size.
std::string jpeg_bytes(std::uint32_t width, std::uint32_t height) {
  // Every sample is 90 except alpha, which is 255, so the picture is one opaque grey. The
  // encoder's result is dereferenced without a check.
  quillmere::imaging::Raster8 rgba(width, height, 4);
  auto samples = rgba.samples();
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 90);
  const auto encoded = quillmere::imaging::encode_jpeg_rgba(rgba);
  return {encoded->begin(), encoded->end()};
}

// Each call overwrites the same file in dir. A decode failure gives {0, 0}, so the size comparison
// fails instead of the test crashing.
std::pair<std::uint32_t, std::uint32_t> jpeg_size(const TempDir& dir, const std::string& bytes) {
  const auto path = dir.write("decoded-check.jpg", bytes);
  const auto decoded = quillmere::imaging::decode_image_file(path.string());
  if (!decoded) return {0, 0};
  return {decoded->image.width(), decoded->image.height()};
}

class Publish : public ::testing::Test {
 protected:
  FakeService service;
  TempDir photos;

  json args(const std::string& position = "bottomRight") const {
    // The server URL gets "//" appended and the public base URL ends in a slash. The expected
    // request targets and ".../g/<token>" URLs show that the extra slashes are not kept.
    return json{{"serverUrl", service.url() + "//"},
                {"publicBaseUrl", "https://proof.example/"},
                {"name", "Wedding \"A\""},
                {"subtitle", ""},
                {"clientReference", nullptr},
                {"targetSelectionCount", 12},
                {"allowTextAnnotations", true},
                {"allowAudioAnnotations", false},
                {"allowDrawingAnnotations", true},
                {"sourceFolder", photos.str()},
                {"extensions", {"jpg"}},
                {"preset",
                 {{"content", {{"kind", "text"}, {"text", "PROOF"}}},
                  {"position", position},
                  {"opacity", 0.5},
                  {"scale", 0.3},
                  {"margin", 0.03},
                  {"maxDimension", 300}}},
                {"apiKey", "test-key"}};
  }

  HarnessRun publish(const json& a) const { return invoke("publish_gallery", a.dump()); }

  void add_photos(int count) const {
    // Writes p1.jpg to pN.jpg, each a 640×400 JPEG.
    for (int i = 1; i <= count; ++i) photos.write("p" + std::to_string(i) + ".jpg", jpeg_bytes(640, 400));
  }

  // Every event of a publish must come on the publish-progress channel, and each payload must
  // parse as JSON.
  std::vector<json> payloads(const HarnessRun& run) const {
    std::vector<json> out;
    for (const auto& e : run.events) {
      EXPECT_EQ(e.channel, "watermark://publish-progress");
      out.push_back(json::parse(e.payload));
    }
    return out;
  }
};

TEST_F(Publish, ThreePhotosAreCreatedProcessedAndUploadedInOrder) {
  add_photos(3);
  json a = args();
  a["preset"]["maxDimension"] = 600;  // the thumbnail comes out smaller than the photo
  const auto run = publish(a);
  ASSERT_TRUE(run.resolved) << run.answer << run.raw_stderr;

  const FakeState state = service.state();
  ASSERT_EQ(state.galleries.size(), 1U);
  const auto& gallery = state.galleries[0];
  EXPECT_EQ(run.answer, R"({"galleryId":")" + gallery.id + R"(","url":"https://proof.example/g/)" +
                            gallery.access_token + R"("})");

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 4U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/galleries");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // The creation body has its members in key order. date and style are null because no such
  // arguments are given. Folder, extensions, preset and key are not sent.
  EXPECT_EQ(requests[0].body,
            R"({"allowAudioAnnotations":false,"allowDrawingAnnotations":true,"allowTextAnnotations":true,)"
            R"("clientReference":null,"date":null,"name":"Wedding \"A\"","style":null,"subtitle":"",)"
            R"("targetSelectionCount":12})");

  ASSERT_EQ(gallery.uploads.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    // requests[0] is the creation, so photo i's upload is requests[i + 1].
    const auto& request = requests[i + 1];
    EXPECT_EQ(request.target, "/galleries/" + gallery.id + "/photos");
    EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
    ASSERT_EQ(request.parts.size(), 2U);
    EXPECT_EQ(request.parts[0].name, "photos");
    EXPECT_EQ(request.parts[1].name, "thumbnails");
    const std::string name = "p" + std::to_string(i + 1) + ".jpg";
    EXPECT_EQ(request.parts[0].file_name, name);
    EXPECT_EQ(request.parts[1].file_name, name);
    // The long side becomes maxDimension and the ratio is kept: 400 × 600 / 640 = 375. The
    // thumbnail comes out at 480×300.
    EXPECT_EQ(jpeg_size(photos, request.parts[0].bytes), std::make_pair(600U, 375U));
    EXPECT_EQ(jpeg_size(photos, request.parts[1].bytes), std::make_pair(480U, 300U));
  }

  const auto events = payloads(run);
  const std::string url = "https://proof.example/g/" + gallery.access_token;
  // Five events: started, one photoUploaded for each of the 3 photos, with index counting from 1,
  // and finished.
  ASSERT_EQ(events.size(), 5U);
  EXPECT_EQ(run.events[0].payload, R"({"status":"started","total":3})");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(run.events[static_cast<std::size_t>(i)].payload,
              R"({"status":"photoUploaded","fileName":"p)" + std::to_string(i) + R"(.jpg","index":)" +
                  std::to_string(i) + R"(,"total":3})");
  }
  EXPECT_EQ(run.events[4].payload, R"({"status":"finished","galleryId":")" + gallery.id + R"(","url":")" + url + R"("})");
}

TEST_F(Publish, EmptyFolderStillCreatesTheGallery) {
  // With no photos the gallery is still created. The only events are started with total 0, then
  // finished.
  const auto run = publish(args("auto"));
  ASSERT_TRUE(run.resolved) << run.answer;
  ASSERT_EQ(run.events.size(), 2U);
  EXPECT_EQ(run.events[0].payload, R"({"status":"started","total":0})");
  EXPECT_EQ(json::parse(run.events[1].payload)["status"], "finished");
}

TEST_F(Publish, TransientFailuresAreRetriedWithPauses) {
  add_photos(2);
  // Scripted upload replies are used in order. p1 gets two 503 replies and then goes through, and
  // p2 goes through once the script is used up. The second 503 carries invalidPhotoData and is
  // still retried, so the body code of a 5xx reply is not read.
  service.script("POST", "/galleries/*/photos",
                 {ScriptedReply::error_code(503, "busy"), ScriptedReply::error_code(503, "invalidPhotoData"),
                  ScriptedReply::pass_through()});
  const auto start = std::chrono::steady_clock::now();
  const auto run = publish(args());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(run.resolved) << run.answer;
  // The expectation counts the two pauses between p1's three attempts: 500 ms plus 1000 ms.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1500));  // 500 ms then 1000 ms

  std::vector<std::string> statuses;
  for (const auto& e : payloads(run)) statuses.push_back(e["status"]);
  EXPECT_EQ(statuses, (std::vector<std::string>{"started", "uploadRetrying", "uploadRetrying", "photoUploaded",
                                                "photoUploaded", "finished"}));
  // attempt names the attempt about to be made, out of 3 in all.
  EXPECT_EQ(run.events[1].payload, R"({"status":"uploadRetrying","fileName":"p1.jpg","attempt":2,"attempts":3})");
  EXPECT_EQ(run.events[2].payload, R"({"status":"uploadRetrying","fileName":"p1.jpg","attempt":3,"attempts":3})");
  // One creation, three attempts for p1 and one for p2.
  EXPECT_EQ(service.request_count(), 1U + 3U + 1U);
}

TEST_F(Publish, ThreeTransientFailuresInterruptThePublish) {
  add_photos(1);
  // Every upload gets a 503. After three attempts the publish is rejected, and the events are
  // started, two uploadRetrying and interrupted, with 1 + 3 requests sent.
  service.script_always("POST", "/galleries/*/photos", ScriptedReply::error_code(503, "busy"));
  const auto run = publish(args());
  ASSERT_FALSE(run.resolved);
  EXPECT_EQ(run.answer,
            R"j({"code":"photoUploadFailed","detail":"HTTP 503 Service Unavailable (after 3 attempts)","fileName":"p1.jpg"})j");
  const auto events = payloads(run);
  ASSERT_EQ(events.size(), 4U);
  EXPECT_EQ(events[3]["status"], "interrupted");
  EXPECT_EQ(events[3]["uploaded"], 0);
  EXPECT_EQ(events[3]["galleryName"], "Wedding \"A\"");
  EXPECT_EQ(service.request_count(), 4U);
}

TEST_F(Publish, RefusalsAreNotRetriedAndInterruptWithTheUploadedCount) {
  add_photos(5);
  // The third upload is refused with a 400 code. It is not retried, and the answer carries only
  // that code. Photos 4 and 5 are never sent, so interrupted reports 2 uploaded out of 5.
  service.script("POST", "/galleries/*/photos",
                 {ScriptedReply::pass_through(), ScriptedReply::pass_through(),
                  ScriptedReply::error_code(400, "photoLimitReached")});
  const auto run = publish(args());
  ASSERT_FALSE(run.resolved);
  EXPECT_EQ(run.answer, R"({"code":"photoLimitReached"})");
  const auto events = payloads(run);
  ASSERT_EQ(events.size(), 4U);
  EXPECT_EQ(events[1]["index"], 1);
  EXPECT_EQ(events[2]["index"], 2);
  EXPECT_EQ(events[3]["status"], "interrupted");
  EXPECT_EQ(events[3]["uploaded"], 2);
  EXPECT_EQ(events[3]["total"], 5);
  EXPECT_EQ(service.request_count(), 1U + 3U);
}

TEST_F(Publish, AllRequestsOfAPublishShareOneConnection) {
  add_photos(5);
  const struct {
    const char* label;
    ScriptedReply reply;
  } cases[] = {
      {"JSON 201", ScriptedReply::json(201, R"({"id":"p1","fileName":"p1.jpg"})")},
      {"204", ScriptedReply::empty(204)},
      {"empty 200", ScriptedReply::empty(200)},
  };
  // Scripts and requests are cleared for each case, but galleries from earlier cases remain. Each
  // success reply shape must still let all six requests use one client port, that is, one
  // kept-alive connection.
  for (const auto& c : cases) {
    service.clear_scripts();
    service.clear_requests();
    service.script_always("POST", "/galleries/*/photos", c.reply);
    const auto run = publish(args());
    ASSERT_TRUE(run.resolved) << c.label << ": " << run.answer;
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1U + 5U) << c.label;
    std::set<int> connections;
    for (const auto& request : requests) connections.insert(request.remote_port);
    EXPECT_EQ(connections.size(), 1U) << c.label;
  }
}

TEST_F(Publish, ProcessingErrorInterruptsBeforeAnyUpload) {
  // The file fails to decode after the gallery was created, so started is followed by interrupted
  // with 0 uploaded, and the answer names the file's path.
  photos.write("broken.jpg", "not a jpeg");
  const auto run = publish(args());
  ASSERT_FALSE(run.resolved);
  EXPECT_EQ(json::parse(run.answer)["code"], "imageDecodeFailed");
  EXPECT_EQ(json::parse(run.answer)["path"], photos.str() + "/broken.jpg");
  const auto events = payloads(run);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[1]["status"], "interrupted");
  EXPECT_EQ(events[1]["uploaded"], 0);
}

TEST_F(Publish, CreationFailuresEmitNothing) {
  add_photos(1);
  const struct {
    ScriptedReply reply;
    std::string answer;
  } cases[] = {
      {ScriptedReply::error_code(403, "galleryLimitReached"), R"({"code":"galleryLimitReached"})"},
      {ScriptedReply::error_code(400, "galleryNameTooLong"), R"({"code":"galleryNameTooLong"})"},
      {ScriptedReply::error_code(400, "gallerySubtitleTooLong"), R"({"code":"gallerySubtitleTooLong"})"},
      {ScriptedReply::error_code(400, "clientReferenceTooLong"), R"({"code":"clientReferenceTooLong"})"},
      {ScriptedReply::error_code(400, "invalidTargetSelectionCount"), R"({"code":"invalidTargetSelectionCount"})"},
      {ScriptedReply::error_code(400, "invalidStyle"), R"({"code":"invalidStyle"})"},
      {ScriptedReply::error_code(401, "appUpdateRequired"), R"({"code":"unauthorized"})"},
      {ScriptedReply::error_code(426, "appUpdateRequired"), R"({"code":"appUpdateRequired"})"},
      {ScriptedReply::error_code(400, "photoLimitReached"),
       R"({"code":"galleryCreateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"photoLimitReached\"}"})"},
      {ScriptedReply::text(503, "down"), R"({"code":"galleryCreateFailed","detail":"HTTP 503 Service Unavailable: down"})"},
      {ScriptedReply::json(201, R"({"id":7,"accessToken":"t"})"),
       R"({"code":"galleryCreateFailed","detail":"gallery may have been created, but its response could not be read: invalid type: integer `7`, expected a string at line 1 column 7"})"},
      {ScriptedReply::json(201, "\xEF\xBB\xBF\xEF\xBB\xBF" R"({"id":"g","accessToken":"t"})"),  // one mark left after decoding
       R"({"code":"galleryCreateFailed","detail":"gallery may have been created, but its response could not be read: expected value at line 1 column 1"})"},
      {ScriptedReply::json(200, ""),
       R"({"code":"galleryCreateFailed","detail":"gallery may have been created, but its response could not be read: EOF while parsing a value at line 1 column 0"})"},
  };
  for (const auto& c : cases) {
    // Each case scripts one reply, and that publish's creation request uses it up.
    service.script("POST", "/galleries", {c.reply});
    const auto run = publish(args());
    EXPECT_FALSE(run.resolved);
    EXPECT_EQ(run.answer, c.answer);
    // Creation comes before the started event, so a failed creation emits no event at all.
    EXPECT_TRUE(run.events.empty()) << c.answer;
  }
}

TEST_F(Publish, UnreadableCreationReplyIsReadLoosely) {
  // Of the two "id" members, the later one wins, and the unknown member "n" is ignored.
  service.script("POST", "/galleries", {ScriptedReply::json(201, R"({"id":"x","id":"g9","accessToken":"t","n":1})")});
  const auto run = publish(args());
  ASSERT_TRUE(run.resolved) << run.answer;
  EXPECT_EQ(run.answer, R"({"galleryId":"g9","url":"https://proof.example/g/t"})");
}

TEST(CreateGallery, TheLooseReadingRefusesDeepNesting) {
  // The repeated "id" fails the strict reading, so each reply is read the loose way; only the
  // outer object's members count.
  const auto reply = [](std::size_t depth) {
    // depth sets how many arrays are nested under "n". The "m" member holds an id and an
    // accessToken of the wrong types, which must not count. 127 levels are read; a million are
    // refused.
    return R"({"id":"x","id":"g9","accessToken":"t","m":{"id":5,"accessToken":[]},"n":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
  };
  FakeService service;
  service.script("POST", "/galleries",
                 {ScriptedReply::json(201, reply(127)), ScriptedReply::json(201, reply(1'000'000))});
  // Both calls share one client and use the two scripted replies in order.
  quillmere::http::HttpClient client = quillmere::http::build_http_client();
  const auto shallow = quillmere::create_gallery(client, service.url(), "test-key", {});
  ASSERT_TRUE(shallow.has_value()) << quillmere::app_error_to_value(shallow.error());
  EXPECT_EQ(shallow->id, "g9");

  const auto deep = quillmere::create_gallery(client, service.url(), "test-key", {});
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().code(), quillmere::ErrorCode::GalleryCreateFailed);
  EXPECT_TRUE(deep.error().detail().starts_with("gallery may have been created, but its response could not be read: "))
      << deep.error().detail();
}

// Takes the events of a publish run in process, and refuses them: a publish ignores that.
class RefusingEvents final : public quillmere::EventSink {
 public:
  // Records every payload and then refuses it, so the tests see all events even though emitting
  // failed.
  std::expected<void, std::string> emit(std::string_view channel, std::string payload) override {
    EXPECT_EQ(channel, "watermark://publish-progress");
    payloads.push_back(std::move(payload));
    return std::unexpected(std::string("no window"));
  }
  std::vector<std::string> payloads;
};

// A publish of gallery "G" from `folder`'s JPEGs with a "PROOF" text mark at `position`.
quillmere::PublishRequest text_mark_request(const std::string& server_url, const std::string& folder,
                                            quillmere::WatermarkPosition position) {
  // Sets only what these tests need; every other field keeps PublishRequest's default.
  quillmere::PublishRequest request;
  request.server_url = server_url;
  request.public_base_url = "https://proof.example";
  request.gallery.name = "G";
  request.source_folder = folder;
  request.extensions = {"jpg"};
  request.preset.content = {quillmere::WatermarkContent::Kind::Text, "PROOF"};
  request.preset.position = position;
  request.preset.scale = 0.2F;
  request.api_key = "test-key";
  return request;
}

// A placer that runs out of memory inside the photo job.
class ExhaustedPlacer final : public quillmere::imaging::AutoPlacer {
 public:
  // study throws std::bad_alloc inside the photo job. memory reports a default PlacerMemory.
  quillmere::imaging::MarkChooser study(const quillmere::imaging::Image&, quillmere::Threads) override { throw std::bad_alloc(); }
  quillmere::imaging::PlacerMemory memory(std::uint32_t, std::uint32_t) const noexcept override { return {}; }
};

TEST_F(Publish, APhotoJobThatThrowsEndsThePublishWithADecodeFailure) {
  add_photos(2);
  quillmere::TaskRuntime runtime;
  RefusingEvents events;
  quillmere::PublishServices services{runtime, events, [] { return std::make_unique<ExhaustedPlacer>(); }};
  const quillmere::PublishRequest request = text_mark_request(service.url(), photos.str(), quillmere::WatermarkPosition::Auto);

  // With Auto a placer is built, so study runs and throws on the first photo. The exception ends
  // the publish as ImageDecodeFailed for p1.jpg, with the detail shown.
  const auto result = quillmere::run_publish(request, services);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), quillmere::ErrorCode::ImageDecodeFailed);
  EXPECT_EQ(result.error().subject(), photos.str() + "/p1.jpg");
  EXPECT_EQ(result.error().detail(), "image processing task failed: task panicked: out of memory");
  const std::string id = service.state().galleries.at(0).id;
  EXPECT_EQ(events.payloads, (std::vector<std::string>{
                                 R"({"status":"started","total":2})",
                                 R"({"status":"interrupted","galleryId":")" + id +
                                     R"(","galleryName":"G","uploaded":0,"total":2,"url":"https://proof.example/g/)" +
                                     service.state().galleries.at(0).access_token + R"("})",
                             }));
  // Only the creation request was made; no upload was tried.
  EXPECT_EQ(service.request_count(), 1U);
}

// Counts the placers a publish builds (each parses the face model) and the photos they study.
struct PlacerCounts {
  int built = 0;
  int studied = 0;
};

class CountingPlacer final : public quillmere::imaging::AutoPlacer {
 public:
  explicit CountingPlacer(PlacerCounts& counts) : counts_(counts) {}
  quillmere::imaging::MarkChooser study(const quillmere::imaging::Image&, quillmere::Threads) override {
    ++counts_.studied;
    return {};
  }
  quillmere::imaging::PlacerMemory memory(std::uint32_t, std::uint32_t) const noexcept override { return {}; }

 private:
  PlacerCounts& counts_;
};

// Each of the seven positions gets a fresh runtime and fresh counts. Auto must build exactly one
// placer for the whole publish and study all four photos; every other position builds none.
TEST_F(Publish, TheFaceModelIsBuiltOncePerPublishAndOnlyForAuto) {
  using quillmere::WatermarkPosition;
  add_photos(4);
  for (const WatermarkPosition position :
       {WatermarkPosition::Auto, WatermarkPosition::Random, WatermarkPosition::TopLeft, WatermarkPosition::TopRight,
        WatermarkPosition::BottomLeft, WatermarkPosition::BottomRight, WatermarkPosition::Center}) {
    PlacerCounts counts;
    quillmere::TaskRuntime runtime;
    RefusingEvents events;
    quillmere::PublishServices services{runtime, events, [&counts] {
                                          ++counts.built;
                                          return std::make_unique<CountingPlacer>(counts);
                                        }};
    const quillmere::PublishRequest request = text_mark_request(service.url(), photos.str(), position);

    const auto result = quillmere::run_publish(request, services);
    ASSERT_TRUE(result.has_value()) << static_cast<int>(position);
    const bool is_auto = position == WatermarkPosition::Auto;
    EXPECT_EQ(counts.built, is_auto ? 1 : 0) << static_cast<int>(position);
    EXPECT_EQ(counts.studied, is_auto ? 4 : 0) << static_cast<int>(position);
  }
}

// Logs each photo it studies and its own end.
class LoggingPlacer final : public quillmere::imaging::AutoPlacer {
 public:
  explicit LoggingPlacer(std::vector<std::string>& log) : log_(log) {}
  // Logging its own end lets the log show when the placer is destroyed compared with the memory
  // releases.
  ~LoggingPlacer() override { log_.push_back("placer ends"); }
  quillmere::imaging::MarkChooser study(const quillmere::imaging::Image&, quillmere::Threads) override {
    log_.push_back("photo");
    return {};
  }
  quillmere::imaging::PlacerMemory memory(std::uint32_t, std::uint32_t) const noexcept override { return {}; }

 private:
  std::vector<std::string>& log_;
};

TEST_F(Publish, FreedMemoryIsHandedBackAfterEachUploadAndAllOfItWhenTheLoopEnds) {
  add_photos(3);
  const struct {
    const char* name;
    bool refuse_second;
    std::vector<std::string> log;
  } cases[] = {
      {"all uploaded", false,
       {"photo", "release beyond a limit after 2 requests", "photo", "release beyond a limit after 3 requests",
        "photo", "release beyond a limit after 4 requests", "placer ends", "release after 4 requests"}},
      {"second refused", true,
       {"photo", "release beyond a limit after 2 requests", "photo", "placer ends", "release after 3 requests"}},
  };
  for (const auto& c : cases) {
    // Requests are cleared so request_count starts at 0 for each case.
    service.clear_requests();
    if (c.refuse_second) {
      service.script("POST", "/galleries/*/photos",
                     {ScriptedReply::pass_through(), ScriptedReply::error_code(400, "photoLimitReached")});
    }
    std::vector<std::string> log;
    quillmere::TaskRuntime runtime;
    RefusingEvents events;
    quillmere::PublishServices services{runtime, events, [&log] { return std::make_unique<LoggingPlacer>(log); }};
    services.release_memory = [&](std::uint64_t resident_limit) {
      log.push_back((resident_limit == 0 ? "release after " : "release beyond a limit after ") +
                    std::to_string(service.request_count()) + " requests");
    };
    const auto result = quillmere::run_publish(
        text_mark_request(service.url(), photos.str(), quillmere::WatermarkPosition::Auto), services);
    EXPECT_EQ(result.has_value(), !c.refuse_second) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
  }
}

// 429, 408, 5xx and transport failures are retried, up to 3 attempts, after pauses of 500 ms and
// then 1000 ms. Any 2xx reply succeeds. A 401 is Unauthorized whatever its code. A known 4xx code
// becomes a plain error. Any other 4xx keeps its status and body text. The gallery id "g/1" is
// sent as the single segment g%2F1.
TEST(UploadPhoto, RetryRules) {
  using quillmere::AppError;
  using quillmere::ErrorCode;
  const auto sent = [](const std::string& detail) {
    // The expected failure names the upload's file name and carries the given detail.
    return AppError::for_file(ErrorCode::PhotoUploadFailed, "ä \"b\".jpg", detail);
  };
  const struct {
    const char* label;
    std::vector<ScriptedReply> replies;
    std::optional<AppError> error;  // none: uploaded
    std::vector<int> pauses_ms;     // one uploadRetrying event before each pause
  } cases[] = {
      {"429 then 200", {ScriptedReply::error_code(429, "x"), ScriptedReply::empty(200)}, {}, {500}},
      {"408, 502, 201",
       {ScriptedReply::empty(408), ScriptedReply::empty(502), ScriptedReply::empty(201)},
       {},
       {500, 1000}},
      {"a 2xx error body is a success", {ScriptedReply::error_code(200, "invalidPhotoData")}, {}, {}},
      {"5xx codes are never read",
       {ScriptedReply::error_code(500, "invalidPhotoData"), ScriptedReply::error_code(500, "invalidPhotoData"),
        ScriptedReply::error_code(500, "invalidPhotoData")},
       sent("HTTP 500 Internal Server Error (after 3 attempts)"),
       {500, 1000}},
      {"401", {ScriptedReply::error_code(401, "photoLimitReached")}, AppError::plain(ErrorCode::Unauthorized), {}},
      {"app update", {ScriptedReply::error_code(400, "appUpdateRequired")},
       AppError::plain(ErrorCode::AppUpdateRequired), {}},
      {"last photo code", {ScriptedReply::error_code(413, "fileNameTooLong")},
       AppError::plain(ErrorCode::FileNameTooLong), {}},
      {"404", {ScriptedReply::text(404, "no such gallery")}, sent("HTTP 404 Not Found: no such gallery"), {}},
      {"a head cut off by a closed connection, three times",
       {ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Le"), ScriptedReply::raw("HTTP/1.1 201 Created\r\n"),
        ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Le")},
       sent("error sending request for url ({url}/galleries/g%2F1/photos) (after 3 attempts)"),
       {500, 1000}},
      {"no response, three times",
       {ScriptedReply::drop_connection(), ScriptedReply::drop_connection(), ScriptedReply::drop_connection()},
       sent("error sending request for url ({url}/galleries/g%2F1/photos) (after 3 attempts)"),
       {500, 1000}},
      {"a redirect to a refused scheme, three times",
       {ScriptedReply::redirect(307, "ftp://example.com/p"), ScriptedReply::redirect(307, "ftp://example.com/p"),
        ScriptedReply::redirect(307, "ftp://example.com/p")},
       sent("builder error for url (ftp://example.com/p) (after 3 attempts)"),
       {500, 1000}},
  };
  const std::string photo = "photo bytes";
  const std::string thumbnail = "thumbnail bytes";
  const std::string api_key = "k";
  for (const auto& c : cases) {
    FakeService service;
    service.script("POST", "/galleries/*/photos", c.replies);
    RefusingEvents events;
    std::vector<int> pauses;
    quillmere::http::HttpClient client = quillmere::http::build_http_client();
    const std::string url = service.url();
    const quillmere::PhotoUpload upload{
        url, "g/1", api_key, "ä \"b\".jpg",
        {reinterpret_cast<const std::uint8_t*>(photo.data()), photo.size()},
        {reinterpret_cast<const std::uint8_t*>(thumbnail.data()), thumbnail.size()}};
    // Collects each pause that upload_photo hands to its last argument, in milliseconds.
    const auto record = [&](std::chrono::milliseconds pause) { pauses.push_back(static_cast<int>(pause.count())); };
    const auto result = quillmere::upload_photo(client, upload, events, record);
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.label;
      std::string detail = c.error->detail();
      // Swaps the first "{url}" for the fake service's URL; 5 is the length of "{url}".
      if (const auto at = detail.find("{url}"); at != std::string::npos) detail.replace(at, 5, url);
      EXPECT_EQ(result.error().code(), c.error->code()) << c.label;
      EXPECT_EQ(result.error().subject(), c.error->subject()) << c.label;
      EXPECT_EQ(result.error().detail(), detail) << c.label;
    } else {
      EXPECT_TRUE(result.has_value()) << c.label;
    }
    EXPECT_EQ(pauses, c.pauses_ms) << c.label;
    std::vector<std::string> retries;
    // For pauses {500, 1000} the loop makes attempts 2 and 3: one uploadRetrying event for each
    // retry.
    for (std::size_t attempt = 2; attempt < c.pauses_ms.size() + 2; ++attempt) {
      retries.push_back(R"({"status":"uploadRetrying","fileName":"ä \"b\".jpg","attempt":)" + std::to_string(attempt) +
                        R"(,"attempts":3})");
    }
    EXPECT_EQ(events.payloads, retries) << c.label;
    const auto requests = service.requests();
    // Each pause comes before one more attempt, so requests number one more than pauses.
    ASSERT_EQ(requests.size(), c.pauses_ms.size() + 1) << c.label;
    for (const auto& request : requests) {
      EXPECT_EQ(request.target, "/galleries/g%2F1/photos");
      ASSERT_EQ(request.parts.size(), 2U);
      EXPECT_EQ(request.parts[0].name, "photos");
      EXPECT_EQ(request.parts[0].file_name, "ä \"b\".jpg");
      EXPECT_EQ(request.parts[0].bytes, photo);
      EXPECT_EQ(request.parts[1].name, "thumbnails");
      EXPECT_EQ(request.parts[1].file_name, "ä \"b\".jpg");
      EXPECT_EQ(request.parts[1].bytes, thumbnail);
    }
  }
}

TEST(UploadPhoto, ARequestThatCannotBeBuiltIsRetriedLikeANoResponse) {
  FakeService service;
  RefusingEvents events;
  std::vector<std::chrono::milliseconds> pauses;
  quillmere::http::HttpClient client = quillmere::http::build_http_client();
  const std::string bytes = "jpeg";
  const std::span<const std::uint8_t> jpeg{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  // A gallery id of ".." cannot be a path segment: nothing is sent.
  const std::string url = service.url();
  const std::string api_key = "k";
  const quillmere::PhotoUpload upload{url, "..", api_key, "a.jpg", jpeg, jpeg};
  // A request that cannot be built fails on all 3 attempts with the same pauses and retry events,
  // yet reaches the service 0 times.
  const auto result = quillmere::upload_photo(client, upload, events,
                                              [&](std::chrono::milliseconds pause) { pauses.push_back(pause); });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), quillmere::ErrorCode::PhotoUploadFailed);
  EXPECT_EQ(result.error().detail(), "builder error (after 3 attempts)");
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{500ms, 1000ms}));
  EXPECT_EQ(events.payloads.size(), 2U);
  EXPECT_EQ(service.request_count(), 0U);
}

TEST(UploadPhoto, SuccessAndTransientRepliesAreAnsweredAtTheirHead) {
  // Each reply promises a body that never comes; the peer gives up on a connection after 10 s,
  // so an upload that waited for a body would see the peer hang up first.
  const std::string promised = "Content-Length: 100\r\n\r\n{\"code\":";
  const struct {
    std::string head;
    int attempts;
    std::optional<std::string> detail;  // none: uploaded
  } cases[] = {
      {"HTTP/1.1 201 Created\r\n" + promised, 1, {}},
      {"HTTP/1.1 503 Service Unavailable\r\n" + promised, 3,
       "HTTP 503 Service Unavailable (after 3 attempts)"},
  };
  const std::string bytes = "jpeg";
  const std::span<const std::uint8_t> jpeg{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  const std::string api_key = "k";
  for (const auto& c : cases) {
    // The peer sends the head, then keeps the connection open for 10 s, serving at most c.attempts
    // connections.
    quillmere::testing::RawPeer peer({.head = c.head,
                                      .repeated = {},
                                      .repeat_limit = 0,
                                      .hold = std::chrono::seconds(10),
                                      .connections = c.attempts});
    const std::string url = peer.url();
    const quillmere::PhotoUpload upload{url, "g1", api_key, "a.jpg", jpeg, jpeg};
    RefusingEvents events;
    quillmere::http::HttpClient client = quillmere::http::build_http_client();
    const auto result = quillmere::upload_photo(client, upload, events, [](std::chrono::milliseconds) {});
    if (c.detail) {
      ASSERT_FALSE(result.has_value()) << c.head;
      EXPECT_EQ(result.error().detail(), *c.detail);
    } else {
      EXPECT_TRUE(result.has_value()) << c.head;
    }
    peer.join();
    // The 201 head succeeds on one connection and the 503 head fails after three.
    // hung_up_by_client shows that the upload closed each connection without waiting for the
    // promised body.
    EXPECT_EQ(peer.connections_served(), c.attempts) << c.head;
    EXPECT_TRUE(peer.hung_up_by_client()) << c.head;
  }
}

TEST_F(Publish, ArgumentsAreCheckedBeforeAnyWork) {
  const struct {
    json value;
    std::string reason;
  } cases[] = {
      {-1, "invalid value: integer `-1`, expected u32"},
      {4294967296LL, "invalid value: integer `4294967296`, expected u32"},
      {2.5, "invalid type: floating point `2.5`, expected u32"},
      {2.0, "invalid type: floating point `2.0`, expected u32"},
  };
  // Each value must be refused during argument checking with the given reason. That covers a
  // negative number, 2^32, and any floating-point value, even 2.0.
  for (const auto& c : cases) {
    json a = args();
    a["targetSelectionCount"] = c.value;
    const auto run = publish(a);
    EXPECT_EQ(run.answer, json("invalid args `targetSelectionCount` for command `publish_gallery`: " + c.reason).dump());
  }
  json accepted = args();
  // 4294967295 fits in u32 and is accepted. Leaving out subtitle sends it as null.
  accepted["targetSelectionCount"] = 4294967295LL;
  accepted.erase("subtitle");
  EXPECT_TRUE(publish(accepted).resolved);
  EXPECT_EQ(service.state().galleries.back().create_request["subtitle"], nullptr);
  // The refused cases sent nothing, and the accepted one, which has no photos, sent only its
  // creation.
  EXPECT_EQ(service.request_count(), 1U);
}

}  // namespace
