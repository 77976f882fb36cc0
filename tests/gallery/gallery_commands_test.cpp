#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fake_service/fake_service.hpp"
#include "support/invoke_harness.hpp"

namespace {

using nlohmann::json;
using quillmere::testing::FakeGallery;
using quillmere::testing::FakePhoto;
using quillmere::testing::FakeService;
using quillmere::testing::FakeState;
using quillmere::testing::RecordedRequest;
using quillmere::testing::ScriptedReply;

// A loopback port on which nothing listens.
int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

FakeGallery gallery(std::string id, std::string created_at) {
  FakeGallery g;
  g.id = std::move(id);
  g.name = "Wedding " + g.id;
  g.access_token = "tok-" + g.id;
  g.created_at = std::move(created_at);
  return g;
}

class GalleryCommandsTest : public ::testing::Test {
 protected:
  json args(json extra = json::object()) const {
    json out{{"serverUrl", service.url() + "/"}, {"apiKey", "test-key"}};
    if (extra.is_object()) out.update(extra);
    return out;
  }

  quillmere::testing::HarnessRun run(const std::string& command, const json& arguments) const {
    return quillmere::testing::invoke(command, arguments.dump());
  }

  RecordedRequest sent() const {
    const auto requests = service.requests();
    EXPECT_EQ(requests.size(), 1U);
    if (requests.empty()) return {};
    EXPECT_EQ(requests[0].header_values("User-Agent"),
              std::vector<std::string>{"quillmere/1.3.0 (linux; x86_64; 4880903)"});
    EXPECT_EQ(requests[0].header_values("X-Quillmere-App-Version"), std::vector<std::string>{"1.3.0"});
    EXPECT_EQ(requests[0].header_values("Authorization"), std::vector<std::string>{"Bearer test-key"});
    return requests[0];
  }

  FakeService service;
};

TEST_F(GalleryCommandsTest, ListGalleriesAnswersTheServiceOrder) {
  service.edit([](FakeState& s) {
    FakeGallery later = gallery("g2", "2024-05-01T00:00:00Z");
    later.client_reference = "ref \"7\"";
    later.target_selection_count = 12;
    later.locked_at = "2024-05-09T10:00:00Z";
    later.photos = {{"p1", "a.jpg", true, std::nullopt, {}, {}},
                    {"p2", "b.jpg", true, quillmere::testing::AnnotationSeed{"nice", false, {}, false}, {}, {}}};
    s.galleries = {later, gallery("g1", "2023-01-01T00:00:00Z")};
  });
  const auto result = run("list_galleries", args());
  EXPECT_TRUE(result.resolved);
  EXPECT_EQ(result.answer,
            R"([{"id":"g2","name":"Wedding g2","accessToken":"tok-g2","createdAt":"2024-05-01T00:00:00Z",)"
            R"("photoCount":2,"selectedCount":2,"annotatedCount":1,"clientReference":"ref \"7\"",)"
            R"("targetSelectionCount":12,"lockedAt":"2024-05-09T10:00:00Z","style":"classic"},)"
            R"({"id":"g1","name":"Wedding g1","accessToken":"tok-g1","createdAt":"2023-01-01T00:00:00Z",)"
            R"("photoCount":0,"selectedCount":0,"annotatedCount":0,"clientReference":null,)"
            R"("targetSelectionCount":null,"lockedAt":null,"style":"classic"}])");
  const RecordedRequest request = sent();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/galleries");

  service.edit([](FakeState& s) { s.galleries.clear(); });
  EXPECT_EQ(run("list_galleries", args()).answer, "[]");
}

TEST_F(GalleryCommandsTest, DeleteAndUnlockAddressTheGalleryAsOneSegment) {
  const std::string id = "a/b?c#d%e f";
  service.edit([&](FakeState& s) {
    FakeGallery locked = gallery(id, "2024-01-01T00:00:00Z");
    locked.locked_at = "2024-02-01T00:00:00Z";
    s.galleries = {locked};
  });

  const auto unlocked = run("unlock_gallery", args({{"galleryId", id}}));
  EXPECT_TRUE(unlocked.resolved);
  EXPECT_EQ(unlocked.answer, "null");
  const RecordedRequest unlock = sent();
  EXPECT_EQ(unlock.method, "PUT");
  EXPECT_EQ(unlock.target, "/galleries/a%2Fb%3Fc%23d%25e%20f/unlock");
  EXPECT_EQ(unlock.header("Content-Length"), "0");
  EXPECT_FALSE(service.state().galleries[0].locked_at.has_value());

  service.clear_requests();
  const auto deleted = run("delete_gallery", args({{"galleryId", id}}));
  EXPECT_TRUE(deleted.resolved);
  EXPECT_EQ(deleted.answer, "null");
  const RecordedRequest remove = sent();
  EXPECT_EQ(remove.method, "DELETE");
  EXPECT_EQ(remove.target, "/galleries/a%2Fb%3Fc%23d%25e%20f");
  EXPECT_EQ(remove.body, "");
  EXPECT_TRUE(service.state().galleries.empty());
}

TEST_F(GalleryCommandsTest, ReplyMappings) {
  service.edit([](FakeState& s) { s.galleries = {gallery("g1", "2024-01-01T00:00:00Z")}; });
  struct Case {
    std::string command;
    json extra;
    std::string method;
    std::string path;
    std::optional<ScriptedReply> reply;
    bool resolved;
    std::string answer;
  };
  const std::string url = service.url();
  const Case cases[] = {
      {"delete_gallery",
       {{"galleryId", "g1"}},
       "DELETE",
       "/galleries/g1",
       ScriptedReply::text(200, "not json"),
       true,
       "null"},
      {"unlock_gallery", {{"galleryId", "g1"}}, "PUT", "/galleries/g1/unlock", ScriptedReply::empty(204), true, "null"},
      {"delete_gallery",
       {{"galleryId", "gone"}},
       "DELETE",
       "/galleries/gone",
       std::nullopt,
       false,
       R"({"code":"galleryDeleteFailed","detail":"HTTP 404 Not Found: {\"code\":\"galleryNotFound\"}"})"},
      {"unlock_gallery",
       {{"galleryId", "g1"}},
       "PUT",
       "/galleries/g1/unlock",
       ScriptedReply::error_code(401, "appUpdateRequired"),
       false,
       R"({"code":"unauthorized"})"},
      {"unlock_gallery",
       {{"galleryId", "g1"}},
       "PUT",
       "/galleries/g1/unlock",
       ScriptedReply::error_code(409, "appUpdateRequired"),
       false,
       R"({"code":"appUpdateRequired"})"},
      {"unlock_gallery",
       {{"galleryId", "g1"}},
       "PUT",
       "/galleries/g1/unlock",
       ScriptedReply::error_code(409, "galleryLimitReached"),
       false,
       R"({"code":"galleryUnlockFailed","detail":"HTTP 409 Conflict: {\"code\":\"galleryLimitReached\"}"})"},
      {"list_galleries",
       {},
       "GET",
       "/galleries",
       ScriptedReply::json(200, R"({"items":[]})"),
       false,
       R"({"code":"galleriesFetchFailed","detail":"error decoding response body"})"},
      {"list_galleries",
       {},
       "GET",
       "/galleries",
       ScriptedReply::truncated(200, R"({"galleries":[]})"),
       false,
       R"({"code":"galleriesFetchFailed","detail":"request or response body error for url ()" + url + "/galleries)\"}"},
      {"list_galleries",
       {},
       "GET",
       "/galleries",
       ScriptedReply::text(499, ""),
       false,
       R"({"code":"galleriesFetchFailed","detail":"HTTP 499 <unknown status code>: "})"},
  };
  for (const Case& c : cases) {
    service.clear_requests();
    if (c.reply) service.script(c.method, c.path, {*c.reply});
    const auto result = run(c.command, args(c.extra));
    EXPECT_EQ(result.resolved, c.resolved) << c.command << " " << c.answer;
    EXPECT_EQ(result.answer, c.answer) << c.command;
    const RecordedRequest request = sent();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.path);
  }
}

TEST_F(GalleryCommandsTest, TransportFailuresAndRefusedRequestsSendNothingUsable) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port());
  const std::string url = service.url();
  service.script_always("GET", "/loop/galleries", ScriptedReply::redirect(302, "/loop/galleries"));
  struct Case {
    std::string command;
    json args;
    std::string rejection;
  };
  const Case cases[] = {
      {"list_galleries",
       {{"serverUrl", refused}, {"apiKey", "k"}},
       R"({"code":"galleriesFetchFailed","detail":"error sending request for url ()" + refused + "/galleries)\"}"},
      {"list_galleries",
       {{"serverUrl", "http://user:secret@" + refused.substr(7)}, {"apiKey", "k"}},
       R"({"code":"galleriesFetchFailed","detail":"error sending request for url ()" + refused + "/galleries)\"}"},
      {"list_galleries",
       {{"serverUrl", url + "/loop"}, {"apiKey", "test-key"}},
       R"({"code":"galleriesFetchFailed","detail":"error following redirect for url ()" + url + "/loop/galleries)\"}"},
      {"list_galleries",
       {{"serverUrl", "///"}, {"apiKey", "k"}},
       R"({"code":"galleriesFetchFailed","detail":"builder error"})"},
      {"list_galleries",
       {{"serverUrl", "file://" + url.substr(7)}, {"apiKey", "k"}},
       R"({"code":"galleriesFetchFailed","detail":"builder error"})"},
      {"unlock_gallery",
       {{"serverUrl", url}, {"galleryId", "g1"}, {"apiKey", "key\r\nX-Injected: yes"}},
       R"({"code":"galleryUnlockFailed","detail":"builder error"})"},
      {"unlock_gallery",
       {{"serverUrl", url}, {"galleryId", ".."}, {"apiKey", "test-key"}},
       R"({"code":"galleryUnlockFailed","detail":"builder error"})"},
      {"delete_gallery",
       {{"serverUrl", url}, {"galleryId", "."}, {"apiKey", "test-key"}},
       R"({"code":"galleryDeleteFailed","detail":"builder error"})"},
      {"delete_gallery",
       {{"serverUrl", url}, {"galleryId", ""}, {"apiKey", "test-key"}},
       R"({"code":"galleryDeleteFailed","detail":"builder error"})"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.command, c.args);
    EXPECT_FALSE(result.resolved) << c.rejection;
    EXPECT_EQ(result.answer, c.rejection);
  }
  const auto requests = service.requests();
  EXPECT_TRUE(std::ranges::all_of(requests, [](const RecordedRequest& r) { return r.path == "/loop/galleries"; }));
}

TEST_F(GalleryCommandsTest, MissingArgumentsAreNamedInPullingOrderAndNothingIsSent) {
  const auto no_id = run("delete_gallery", json{{"serverUrl", service.url()}, {"apiKey", "k"}});
  EXPECT_FALSE(no_id.resolved);
  EXPECT_TRUE(no_id.answer.starts_with("\"invalid args `galleryId` for command `delete_gallery`")) << no_id.answer;
  const auto nothing = run("unlock_gallery", json::object());
  EXPECT_TRUE(nothing.answer.starts_with("\"invalid args `serverUrl` for command `unlock_gallery`")) << nothing.answer;
  EXPECT_EQ(service.request_count(), 0U);
}

}  // namespace
