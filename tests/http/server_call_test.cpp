/*
 * Tests how send_service_request turns service replies into application errors. The fixture
 * scripts one reply on a fake service, sends a GET with a fresh client and renders any error as
 * JSON with app_error_to_value. A raw peer shows that a 401 is answered without reading its body,
 * and the last test checks how ServicePath encodes identifiers and refuses unusable ones before
 * anything is sent.
 */
#include "http/server_call.hpp"

#include <gtest/gtest.h>

#include <array>

#include "fake_service/fake_service.hpp"
#include "fake_service/raw_peer.hpp"

namespace quillmere::http {
namespace {

using quillmere::testing::FakeService;
using quillmere::testing::ScriptedReply;

// Only these codes map through the table; the cases show appUpdateRequired is recognized without
// it, and any other code falls back to the default error.
constexpr std::array<CodeEntry, 2> kTable{{
    {"invalidLanguage", ErrorCode::InvalidLanguage},
    {"logoRequiresPaidPlan", ErrorCode::LogoRequiresPaidPlan},
}};

class ServerCallTest : public ::testing::Test {
 protected:
  // The rejection value of a GET answered by `reply`, or "ok" for a success.
  std::string outcome(ScriptedReply reply,
                      const DefaultError& fallback = DefaultError(ErrorCode::LanguageUpdateFailed)) {
    // Scripts a single reply for GET /call, then a new client sends one GET there.
    service.script("GET", "/call", {std::move(reply)});
    HttpClient client = build_http_client();
    const Result<Response> response =
        send_service_request(client, Request(Method::Get, service.url() + "/call"), kTable, fallback);
    return response ? "ok" : app_error_to_value(response.error());
  }

  FakeService service;
};

TEST_F(ServerCallTest, MapsFailureRepliesByStatusCodeAndTable) {
  // 400 two-byte characters make 800 bytes and the page is 6+994 = 1000 bytes; the details keep
  // 300 characters of each, 300 bytes of the page but 600 of the accents, so the cut counts
  // characters, not bytes.
  std::string accents;
  for (int i = 0; i < 400; ++i) accents += "é";
  const std::string page = "<html>" + std::string(994, 'x');
  struct Case {
    ScriptedReply reply;
    std::string expected;
  };
  // Codes must match exactly: other case, a trailing space, null, a number, a repeated key or text
  // after the JSON all fall back, though whitespace after it does not. The fallback detail holds
  // status, reason phrase and body, decoded by its declared charset with invalid bytes replaced;
  // an unknown status gets a placeholder reason, a truncated body leaves the detail empty, and a
  // 200 succeeds whatever its body says.
  const Case cases[] = {
      {ScriptedReply::error_code(401, "appUpdateRequired"), R"({"code":"unauthorized"})"},
      {ScriptedReply::error_code(403, "appUpdateRequired"), R"({"code":"appUpdateRequired"})"},
      {ScriptedReply::json(426, R"(["appUpdateRequired"])"), R"({"code":"appUpdateRequired"})"},
      {ScriptedReply::json(400, R"({"error":1,"code":"appUpdateRequired"} )"), R"({"code":"appUpdateRequired"})"},
      {ScriptedReply::error_code(400, "invalidLanguage"), R"({"code":"invalidLanguage"})"},
      {ScriptedReply::error_code(403, "logoRequiresPaidPlan"), R"({"code":"logoRequiresPaidPlan"})"},
      {ScriptedReply::error_code(400, "AppUpdateRequired"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"AppUpdateRequired\"}"})"},
      {ScriptedReply::error_code(400, "invalidLanguage "),
       R"({"code":"languageUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"invalidLanguage \"}"})"},
      {ScriptedReply::json(400, R"({"code":null})"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":null}"})"},
      {ScriptedReply::json(400, R"({"code":5})"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":5}"})"},
      {ScriptedReply::json(400, R"({"code":"a","code":"invalidLanguage"})"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"a\",\"code\":\"invalidLanguage\"}"})"},
      {ScriptedReply::json(400, R"({"code":"appUpdateRequired"} x)"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"appUpdateRequired\"} x"})"},
      {ScriptedReply::text(404, "gone"), R"({"code":"languageUpdateFailed","detail":"HTTP 404 Not Found: gone"})"},
      {ScriptedReply::empty(502), R"({"code":"languageUpdateFailed","detail":"HTTP 502 Bad Gateway: "})"},
      {ScriptedReply::text(499, "x"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 499 <unknown status code>: x"})"},
      {ScriptedReply::text(500, page, "text/html"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 500 Internal Server Error: )" + page.substr(0, 300) + "\"}"},
      {ScriptedReply::text(400, accents),
       R"({"code":"languageUpdateFailed","detail":"HTTP 400 Bad Request: )" + accents.substr(0, 600) + "\"}"},
      {ScriptedReply::text(404, "caf\xE9 \x80", "text/plain; charset=ISO-8859-1"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 404 Not Found: café €"})"},
      {ScriptedReply::text(404, std::string("o\0k\0", 4), "text/plain; charset=utf-16"),
       R"({"code":"languageUpdateFailed","detail":"HTTP 404 Not Found: ok"})"},
      {ScriptedReply::text(404, "bad \xFF byte"), R"({"code":"languageUpdateFailed","detail":"HTTP 404 Not Found: bad )"
                                                  "\xEF\xBF\xBD"
                                                  R"( byte"})"},
      {ScriptedReply::truncated(500, std::string(100, 'x')),
       R"({"code":"languageUpdateFailed","detail":"HTTP 500 Internal Server Error: "})"},
      {ScriptedReply::error_code(200, "invalidLanguage"), "ok"},
  };
  for (const Case& c : cases) {
    // Status and body are printed so a failing case can be found in the table.
    EXPECT_EQ(outcome(c.reply), c.expected) << c.reply.status << " " << c.reply.body;
  }
}

TEST_F(ServerCallTest, DefaultErrorCarriesTheFileNameWhereItsVariantHasOne) {
  // The file name given to the default error comes out as fileName after detail.
  EXPECT_EQ(outcome(ScriptedReply::text(404, "gone"), DefaultError(ErrorCode::PhotoUploadFailed, "a b.jpg")),
            R"({"code":"photoUploadFailed","detail":"HTTP 404 Not Found: gone","fileName":"a b.jpg"})");
}

TEST(ServerCall, AnUnauthorizedReplyAnswersAtItsHead) {
  // The peer promises a body it never sends and gives up after 10 s; the call must have
  // answered and hung up before that.
  quillmere::testing::RawPeer peer("HTTP/1.1 401 Unauthorized\r\nContent-Length: 50\r\n\r\n{",
                                   std::chrono::seconds(10));
  HttpClient client = build_http_client();
  const std::string key = "k";
  // The key is passed by pointer, so it must outlive the request.
  const Request request = service_request(Method::Get, peer.url(), ServicePath("/galleries"), &key);
  const Result<Response> response =
      send_service_request(client, request, kTable, DefaultError(ErrorCode::GalleriesFetchFailed));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(app_error_to_value(response.error()), R"({"code":"unauthorized"})");
  // Joining first lets the peer finish, so hung_up_by_client reports its final view of the
  // connection.
  peer.join();
  EXPECT_TRUE(peer.hung_up_by_client());
}

TEST_F(ServerCallTest, IdentifiersAreOneSegmentAndUnusableOnesStopTheRequest) {
  const std::string key = "test-key";
  // The doubled slash after the base is trimmed; segment escapes /, ?, #, % and space so the id
  // stays one segment, while then appends its text as given, and '..' inside a longer name is
  // kept.
  const Request request = service_request(Method::Put, service.url() + "//",
                                          ServicePath("/galleries/").segment("a/b?c#d%e ..").then("/unlock"), &key);
  EXPECT_EQ(request.url(), service.url() + "/galleries/a%2Fb%3Fc%23d%25e%20../unlock");
  // Empty, . and .. cannot be a segment, so send fails with a builder error before any connection.
  for (const char* id : {"", ".", ".."}) {
    HttpClient client = build_http_client();
    const Request refused =
        service_request(Method::Delete, service.url(), ServicePath("/galleries/").segment(id), &key);
    const auto response = client.send(refused);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().text(), "builder error");
  }
  // No request reached the service: the PUT was only built and every DELETE was refused.
  EXPECT_EQ(service.request_count(), 0U);
}

}  // namespace
}  // namespace quillmere::http
