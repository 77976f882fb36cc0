/*
 * Tests the list_galleries, unlock_gallery and delete_gallery commands against the fake service,
 * checking both what each command answers and the request it sent. Most tests use the
 * ServiceCommandTest fixture. service.edit seeds the fake's galleries, service.script or
 * script_always replaces its reply for a method and path, run invokes a command, and sent_with_key
 * returns the recorded request after checking its bearer key. The stalled-reply test instead calls
 * the gallery functions directly against a RawPeer, which sends only a reply head.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fake_service/command_fixture.hpp"
#include "fake_service/raw_peer.hpp"
#include "gallery/gallery_management.hpp"

namespace {

using nlohmann::json;
using quillmere::testing::failed_with;
using quillmere::testing::FakeGallery;
using quillmere::testing::FakeState;
using quillmere::testing::RecordedRequest;
using quillmere::testing::ScriptedReply;

// Name and token follow from the id, so id g2 gives "Wedding g2" and "tok-g2", as the expected
// JSON below spells out.
FakeGallery gallery(std::string id, std::string created_at) {
  FakeGallery g;
  g.id = std::move(id);
  g.name = "Wedding " + g.id;
  g.access_token = "tok-" + g.id;
  g.created_at = std::move(created_at);
  return g;
}

class GalleryCommandsTest : public quillmere::testing::ServiceCommandTest {
 protected:
  GalleryCommandsTest() { trailing = "/"; }

  // The one request, which carries the key.
  RecordedRequest sent_with_key() const {
    RecordedRequest request = sent();
    // The fixture's key must appear exactly once, not merely among other Authorization values.
    EXPECT_EQ(request.header_values("Authorization"), std::vector<std::string>{"Bearer test-key"});
    return request;
  }
};

TEST_F(GalleryCommandsTest, ListGalleriesAnswersTheServiceOrder) {
  // The galleries are stored as g2 then g1, with g2 the newer. An answer in that same order shows
  // the command keeps the service's order and does not sort.
  service.edit([](FakeState& s) {
    FakeGallery later = gallery("g2", "2024-05-01T00:00:00Z");
    // The quotes must come back escaped as \"7\" inside the answer's JSON string.
    later.client_reference = "ref \"7\"";
    later.target_selection_count = 12;
    later.locked_at = "2024-05-09T10:00:00Z";
    // Two photos with the third field true, one of them with an annotation, give photoCount 2,
    // selectedCount 2 and annotatedCount 1 in the answer.
    later.photos = {{"p1", "a.jpg", true, std::nullopt, {}, {}},
                    {"p2", "b.jpg", true, quillmere::testing::AnnotationSeed{"nice", false, {}, false}, {}, {}}};
    s.galleries = {later, gallery("g1", "2023-01-01T00:00:00Z")};
  });
  const auto result = run("list_galleries", args());
  EXPECT_TRUE(result.resolved);
  // g1 has no reference, target or lock, and those keys answer null rather than being left out.
  EXPECT_EQ(result.answer,
            R"([{"id":"g2","name":"Wedding g2","accessToken":"tok-g2","createdAt":"2024-05-01T00:00:00Z",)"
            R"("photoCount":2,"selectedCount":2,"annotatedCount":1,"clientReference":"ref \"7\"",)"
            R"("targetSelectionCount":12,"lockedAt":"2024-05-09T10:00:00Z","style":"classic"},)"
            R"({"id":"g1","name":"Wedding g1","accessToken":"tok-g1","createdAt":"2023-01-01T00:00:00Z",)"
            R"("photoCount":0,"selectedCount":0,"annotatedCount":0,"clientReference":null,)"
            R"("targetSelectionCount":null,"lockedAt":null,"style":"classic"}])");
  const RecordedRequest request = sent_with_key();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/galleries");

  // An empty list answers [] rather than null.
  service.edit([](FakeState& s) { s.galleries.clear(); });
  EXPECT_EQ(run("list_galleries", args()).answer, "[]");
}

TEST_F(GalleryCommandsTest, DeleteAndUnlockAddressTheGalleryAsOneSegment) {
  // The id holds a slash, ? and # marks, a percent sign and a space. Each must be percent-encoded
  // so the id stays one path segment: / becomes %2F, ? becomes %3F, # %23, % %25 and space %20.
  const std::string id = "a/b?c#d%e f";
  service.edit([&](FakeState& s) {
    FakeGallery locked = gallery(id, "2024-01-01T00:00:00Z");
    locked.locked_at = "2024-02-01T00:00:00Z";
    s.galleries = {locked};
  });

  const auto unlocked = run("unlock_gallery", args({{"galleryId", id}}));
  EXPECT_TRUE(unlocked.resolved);
  EXPECT_EQ(unlocked.answer, "null");
  const RecordedRequest unlock = sent_with_key();
  EXPECT_EQ(unlock.method, "PUT");
  EXPECT_EQ(unlock.target, "/galleries/a%2Fb%3Fc%23d%25e%20f/unlock");
  // The bodiless PUT still declares a zero length.
  EXPECT_EQ(unlock.header("Content-Length"), "0");
  // The fake's gallery lost its lock, so the request reached it and acted on the decoded id.
  EXPECT_FALSE(service.state().galleries[0].locked_at.has_value());

  // Drops the unlock request so that sent_with_key sees only the delete.
  service.clear_requests();
  const auto deleted = run("delete_gallery", args({{"galleryId", id}}));
  EXPECT_TRUE(deleted.resolved);
  EXPECT_EQ(deleted.answer, "null");
  const RecordedRequest remove = sent_with_key();
  EXPECT_EQ(remove.method, "DELETE");
  EXPECT_EQ(remove.target, "/galleries/a%2Fb%3Fc%23d%25e%20f");
  EXPECT_EQ(remove.body, "");
  EXPECT_TRUE(service.state().galleries.empty());
}

TEST_F(GalleryCommandsTest, ReplyMappings) {
  service.edit([](FakeState& s) { s.galleries = {gallery("g1", "2024-01-01T00:00:00Z")}; });
  struct Case {
    std::string command;
    std::optional<ScriptedReply> reply;  // none: the service's own answer
    std::string answer;                  // "null" resolves, anything else rejects
    std::string gallery_id = "g1";
  };
  // Rebuilds the path each case targets, so unlock_gallery on g1 gives /galleries/g1/unlock and
  // can be compared with the recorded target.
  const auto path_of = [](const Case& c) -> std::string {
    if (c.command == "list_galleries") return "/galleries";
    return "/galleries/" + c.gallery_id + (c.command == "unlock_gallery" ? "/unlock" : "");
  };
  const std::string url = service.url();
  // A 2xx resolves with null whatever its body, as the "not json" and 204 cases show. A 401
  // answers unauthorized whatever code it carries, and a 409 answers appUpdateRequired only when
  // that is its code. Every other failure rejects with the command's failure code followed by the
  // status line and body, or by the decoding or transport text.
  const Case cases[] = {
      {"delete_gallery", ScriptedReply::text(200, "not json"), "null"},
      {"unlock_gallery", ScriptedReply::empty(204), "null"},
      {"delete_gallery", std::nullopt,
       failed_with("galleryDeleteFailed", R"(HTTP 404 Not Found: {"code":"galleryNotFound"})"), "gone"},
      {"unlock_gallery", ScriptedReply::error_code(401, "appUpdateRequired"), R"({"code":"unauthorized"})"},
      {"unlock_gallery", ScriptedReply::error_code(409, "appUpdateRequired"), R"({"code":"appUpdateRequired"})"},
      {"unlock_gallery", ScriptedReply::error_code(409, "galleryLimitReached"),
       failed_with("galleryUnlockFailed", R"(HTTP 409 Conflict: {"code":"galleryLimitReached"})")},
      {"list_galleries", ScriptedReply::json(200, R"({"items":[]})"),
       failed_with("galleriesFetchFailed", "error decoding response body")},
      {"list_galleries", ScriptedReply::truncated(200, R"({"galleries":[]})"),
       failed_with("galleriesFetchFailed", "request or response body error for url (" + url + "/galleries)")},
      {"list_galleries", ScriptedReply::text(499, ""),
       failed_with("galleriesFetchFailed", "HTTP 499 <unknown status code>: ")},
  };
  for (const Case& c : cases) {
    service.clear_requests();
    // The "gone" case scripts nothing; the service itself answers 404 for a gallery it does not
    // hold.
    if (c.reply) service.script("*", path_of(c), {*c.reply});
    const auto result = run(c.command, args({{"galleryId", c.gallery_id}}));
    // resolved must agree with the answer's null convention, so a case cannot pass with the right
    // text but the wrong outcome.
    EXPECT_EQ(result.resolved, c.answer == "null") << c.command << " " << c.answer;
    EXPECT_EQ(result.answer, c.answer) << c.command;
    const RecordedRequest request = sent_with_key();
    EXPECT_EQ(request.method, c.command == "list_galleries" ? "GET" : c.command == "delete_gallery" ? "DELETE" : "PUT");
    EXPECT_EQ(request.target, path_of(c));
  }
}

TEST_F(GalleryCommandsTest, TransportFailuresAndRefusedRequestsSendNothingUsable) {
  // Connections to this port fail, which the first case expects as a send error.
  const std::string refused = "http://127.0.0.1:" + std::to_string(quillmere::testing::unused_loopback_port());
  const std::string url = service.url();
  // A redirect to itself, so following it never ends and the client stops with a redirect error.
  service.script_always("GET", "/loop/galleries", ScriptedReply::redirect(302, "/loop/galleries"));
  const auto fetch_failed = [](const std::string& detail) { return failed_with("galleriesFetchFailed", detail); };
  struct Case {
    std::string command;
    json args;
    std::string rejection;
  };
  // Credentials in the server URL are left out of the error text. A URL with no host or a non-http
  // scheme, a key with a line break, and a gallery id of "..", "." or empty all fail as builder
  // errors.
  const Case cases[] = {
      {"list_galleries", {{"serverUrl", refused}, {"apiKey", "k"}},
       fetch_failed("error sending request for url (" + refused + "/galleries)")},
      {"list_galleries", {{"serverUrl", "http://user:secret@" + refused.substr(7)}, {"apiKey", "k"}},
       fetch_failed("error sending request for url (" + refused + "/galleries)")},
      {"list_galleries", {{"serverUrl", url + "/loop"}, {"apiKey", "test-key"}},
       fetch_failed("error following redirect for url (" + url + "/loop/galleries)")},
      {"list_galleries", {{"serverUrl", "///"}, {"apiKey", "k"}}, fetch_failed("builder error")},
      {"list_galleries", {{"serverUrl", "file://" + url.substr(7)}, {"apiKey", "k"}}, fetch_failed("builder error")},
      {"unlock_gallery", {{"serverUrl", url}, {"galleryId", "g1"}, {"apiKey", "key\r\nX-Injected: yes"}},
       failed_with("galleryUnlockFailed", "builder error")},
      {"unlock_gallery", {{"serverUrl", url}, {"galleryId", ".."}, {"apiKey", "test-key"}},
       failed_with("galleryUnlockFailed", "builder error")},
      {"delete_gallery", {{"serverUrl", url}, {"galleryId", "."}, {"apiKey", "test-key"}},
       failed_with("galleryDeleteFailed", "builder error")},
      {"delete_gallery", {{"serverUrl", url}, {"galleryId", ""}, {"apiKey", "test-key"}},
       failed_with("galleryDeleteFailed", "builder error")},
  };
  for (const Case& c : cases) {
    const auto result = run(c.command, c.args);
    EXPECT_FALSE(result.resolved) << c.rejection;
    EXPECT_EQ(result.answer, c.rejection);
  }
  const auto requests = service.requests();
  // Only the redirect loop's requests reached the service, so none of the refused cases sent
  // anything to it.
  EXPECT_TRUE(std::ranges::all_of(requests, [](const RecordedRequest& r) { return r.path == "/loop/galleries"; }));
}

TEST_F(GalleryCommandsTest, BrokenRepliesAreFailuresNotSuccesses) {
  const std::string url = service.url();
  // A head that a closed connection cuts off, before or after its status line ends.
  service.script_always("DELETE", "/galleries/cut1", ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Le"));
  service.script_always("PUT", "/galleries/cut2/unlock", ScriptedReply::raw("HTTP/1.1 204 No Content\r\n"));
  // 6 << 30 is 6 GiB of promised body. It and the unending body must both stop at the client's
  // body ceiling.
  service.script_always("GET", "/huge/galleries", ScriptedReply::endless(200, std::uint64_t{6} << 30));
  service.script_always("GET", "/endless/galleries", ScriptedReply::endless(200));
  struct Case {
    std::string command;
    json args;
    std::string rejection;
  };
  const std::string too_large = "request or response body error: reply body too large for url (";
  // A cut head is a send error, as a refused connection would be, never a success.
  const Case cases[] = {
      {"delete_gallery", {{"serverUrl", url}, {"galleryId", "cut1"}, {"apiKey", "test-key"}},
       failed_with("galleryDeleteFailed", "error sending request for url (" + url + "/galleries/cut1)")},
      {"unlock_gallery", {{"serverUrl", url}, {"galleryId", "cut2"}, {"apiKey", "test-key"}},
       failed_with("galleryUnlockFailed", "error sending request for url (" + url + "/galleries/cut2/unlock)")},
      {"list_galleries", {{"serverUrl", url + "/huge"}, {"apiKey", "test-key"}},
       failed_with("galleriesFetchFailed", too_large + url + "/huge/galleries)")},
      {"list_galleries", {{"serverUrl", url + "/endless"}, {"apiKey", "test-key"}},
       failed_with("galleriesFetchFailed", too_large + url + "/endless/galleries)")},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const auto result = run(c.command, c.args);
    EXPECT_FALSE(result.resolved) << c.rejection;
    EXPECT_EQ(result.answer, c.rejection);
    // Far inside the 60-second request limit: the body ceiling ends it, not the clock.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.rejection;
  }
}

TEST(GalleryCommandsOnAStalledReply, AnswerAtTheHeadWithoutWaitingForTheBody) {
  // Each peer sends a head, promises a body it never sends, and gives up after 10 s: the
  // command must have answered and hung up before that.
  using Call = quillmere::Status (*)(std::string_view, std::string_view, const std::string&);
  struct Case {
    Call call;
    std::string head;
    std::string answer;
  };
  // The head promises 80 bytes of body but sends only six, so a client that read the body would
  // wait for the peer's 10 s hold.
  const std::string promised = "Content-Length: 80\r\n\r\n{\"id\":";
  // A 200 and a 202 both answer null and a 401 answers unauthorized, each decided from the head
  // alone.
  const Case cases[] = {
      {quillmere::gallery::delete_gallery, "HTTP/1.1 200 OK\r\n" + promised, "null"},
      {quillmere::gallery::unlock_gallery, "HTTP/1.1 202 Accepted\r\n" + promised, "null"},
      {quillmere::gallery::delete_gallery, "HTTP/1.1 401 Unauthorized\r\n" + promised, R"({"code":"unauthorized"})"},
  };
  for (const Case& c : cases) {
    // A new peer for each case, since a peer serves a single connection.
    quillmere::testing::RawPeer peer(c.head, std::chrono::seconds(10));
    const quillmere::Status status = c.call(peer.url(), "g1", "test-key");
    // Turns success into "null" and an error into its app-error value, so one column holds both
    // outcomes.
    EXPECT_EQ(status ? "null" : quillmere::app_error_to_value(status.error()), c.answer) << c.head;
    peer.join();
    // True only if the client closed the connection before the peer's 10 s hold ran out.
    EXPECT_TRUE(peer.hung_up_by_client()) << c.head;
  }
}

TEST_F(GalleryCommandsTest, MissingArgumentsAreNamedInPullingOrderAndNothingIsSent) {
  // Each case omits arguments, and the expected name is the first one missing in reading order.
  // With nothing at all, unlock_gallery names serverUrl rather than galleryId or apiKey.
  const ArgumentCase cases[] = {
      {"delete_gallery", {{"serverUrl", service.url()}, {"apiKey", "k"}}, "galleryId"},
      {"unlock_gallery", {{"serverUrl", service.url()}, {"galleryId", "g1"}}, "apiKey"},
      {"unlock_gallery", json::object(), "serverUrl"},
      {"list_galleries", {{"serverUrl", service.url()}}, "apiKey"},
  };
  expect_argument_errors(cases);
}

}  // namespace
