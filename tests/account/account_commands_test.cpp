/*
 * Checks the account commands end to end against a fake service through the ServiceCommandTest
 * fixture. Each case resets the service, may seed its state or script one reply, runs a command,
 * then compares the answer with the request the service recorded. Tables cover successful answers,
 * the multipart logo upload, how failures map by status and error code, replies that stall after
 * their head, and the order in which arguments are checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "account/studio_logo.hpp"
#include "fake_service/command_fixture.hpp"
#include "fake_service/raw_peer.hpp"
#include "support/temp_dir.hpp"

namespace {

using nlohmann::json;
using quillmere::testing::failed_with;
using quillmere::testing::FakeService;
using quillmere::testing::FakeState;
using quillmere::testing::RecordedRequest;
using quillmere::testing::ScriptedReply;
using quillmere::testing::TempDir;

using AccountCommandsTest = quillmere::testing::ServiceCommandTest;

// Each case checks the answer together with the request's method, target, Authorization values,
// body and Content-Type.
TEST_F(AccountCommandsTest, EachCommandSendsItsRequestAndAnswersTheServiceValues) {
  struct Case {
    std::string command;
    json extra;
    std::function<void(FakeService&)> prepare;
    std::string method;
    std::string target;
    std::optional<std::string> authorization;  // none: no Authorization header at all
    std::string body;                          // a JSON body, or "" for none
    std::string answer;
  };
  // seed edits the fake's state; reply scripts one JSON 200 answer for a method and path, in place
  // of the service's own.
  const auto seed = [](std::function<void(FakeState&)> change) {
    return [change](FakeService& s) { s.edit(change); };
  };
  const auto reply = [](std::string method, std::string path, std::string body) {
    return [=](FakeService& s) { s.script(method, path, {ScriptedReply::json(200, body)}); };
  };
  // The first case clears the photo limit so the answer shows it as null; the two list_languages
  // cases show the service's default list, and an object reply reduced to an empty array.
  const Case cases[] = {
      {"get_account_settings", {}, seed([](FakeState& s) { s.account.total_photo_limit.reset(); }), "GET", "/me",
       "Bearer test-key", "",
       R"({"plan":"pro","email":"studio@example.com","notificationEmail":"notify@example.com",)"
       R"("language":"en","totalPhotoLimit":null,"totalPhotosUsed":120})"},
      // The answer carries the service's values, not the ones sent; extra keys are left out.
      {"update_notification_email", {{"notificationEmail", "new@x"}},
       reply("PUT", "/me", R"({"email":"a@x","notificationEmail":"other@x","extra":[1]})"), "PUT", "/me",
       "Bearer test-key", R"({"notificationEmail":"new@x"})", R"({"email":"a@x","notificationEmail":"other@x"})"},
      {"update_notification_email", {{"notificationEmail", ""}},
       reply("PUT", "/me", R"({"email":"a@x","notificationEmail":""})"), "PUT", "/me", "Bearer test-key",
       R"({"notificationEmail":""})", R"({"email":"a@x","notificationEmail":""})"},
      // The apiKey passed along goes nowhere.
      {"list_languages", {}, {}, "GET", "/languages", std::nullopt, "",
       R"([{"code":"en","label":"English"},{"code":"fr","label":"Français"},{"code":"de","label":"Deutsch"}])"},
      {"list_languages", {}, reply("GET", "/languages", R"({"languages":[],"more":1})"), "GET", "/languages",
       std::nullopt, "", "[]"},
      {"update_language", {{"language", "fr"}}, {}, "PUT", "/me/language", "Bearer test-key",
       R"({"language":"fr"})", R"({"language":"fr"})"},
      {"update_language", {{"language", ""}}, reply("PUT", "/me/language", R"({"language":"de"})"), "PUT",
       "/me/language", "Bearer test-key", R"({"language":""})", R"({"language":"de"})"},
      {"get_account_plan", {}, seed([](FakeState& s) { s.account.plan = "studio \"plus\" é"; }), "GET", "/me",
       "Bearer test-key", "", R"("studio \"plus\" é")"},
      // An empty key still sends the header ("Bearer ", which the service reads trimmed).
      {"get_account_plan", {{"apiKey", ""}}, reply("GET", "/me", R"({"plan":""})"), "GET", "/me", "Bearer", "",
       R"("")"},
      {"delete_account_logo", {}, {}, "DELETE", "/me/logo", "Bearer test-key", "", "null"},
  };
  for (const Case& c : cases) {
    // Resetting keeps scripted replies and seeded state from carrying over into the next case.
    reset_service();
    if (c.prepare) c.prepare(service);
    const auto result = run(c.command, args(c.extra));
    EXPECT_TRUE(result.resolved) << c.command << " " << result.answer;
    EXPECT_EQ(result.answer, c.answer) << c.command;
    const RecordedRequest request = sent();
    EXPECT_EQ(request.method, c.method) << c.command;
    EXPECT_EQ(request.target, c.target) << c.command;
    // header_values gives every Authorization header, so each case expects exactly one value or
    // none.
    const auto authorization = request.header_values("Authorization");
    EXPECT_EQ(authorization, c.authorization ? std::vector{*c.authorization} : std::vector<std::string>{})
        << c.command;
    EXPECT_EQ(request.body, c.body) << c.command;
    // Content-Type is application/json exactly when a body is sent, and absent otherwise.
    EXPECT_EQ(request.header("Content-Type"),
              c.body.empty() ? std::nullopt : std::optional<std::string>("application/json"))
        << c.command;
  }
}

TEST_F(AccountCommandsTest, UploadLogoSendsOneLogoPartWithAFreshBoundary) {
  const TempDir dir;
  // The explicit length keeps the bytes after the embedded NUL, 13 in all, so binary content must
  // be sent unchanged.
  const std::string bytes("\x89PNG\r\n\x1a\n\0data", 13);
  // The name holds quotes, a backslash, a non-ASCII letter and CR LF, to test how the filename
  // parameter is escaped.
  const std::string path = dir.write("Studio \"Logo\" \\ é\r\n.png", bytes).string();

  // Uploaded twice so the two boundaries can be compared.
  for (int i = 0; i < 2; ++i) {
    const auto result = run("upload_logo", args({{"logoPath", path}}));
    EXPECT_TRUE(result.resolved);
    EXPECT_EQ(result.answer, "null");
  }
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2U);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.target, "/me/logo");
  EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
  const std::string type = request.header("Content-Type").value_or("");
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary="));
  // 30 is the length of "multipart/form-data; boundary=", so the rest is the boundary, expected to
  // be 67 characters.
  const std::string boundary = type.substr(30);
  EXPECT_EQ(boundary.size(), 67U);
  // Quotes and backslashes in the name get a backslash, CR LF become %0D%0A, é passes unchanged,
  // and the body holds exactly one part named logo.
  EXPECT_EQ(request.body, "--" + boundary +
                              "\r\nContent-Disposition: form-data; name=\"logo\"; "
                              "filename=\"Studio \\\"Logo\\\" \\\\ é%0D%0A.png\"\r\n\r\n" +
                              bytes + "\r\n--" + boundary + "--\r\n");
  // Different headers mean each upload got a fresh boundary.
  EXPECT_NE(requests[1].header("Content-Type"), request.header("Content-Type"));
  // The fake stored the uploaded bytes unchanged.
  EXPECT_EQ(service.state().account.logo->bytes, bytes);
}

TEST_F(AccountCommandsTest, UploadLogoSendsAnEmptyFileAndNothingForAnUnreadableOne) {
  const TempDir dir;
  const std::string empty = dir.write("empty.png").string();
  // An empty file is still uploaded, as one part with no bytes.
  const auto sent_empty = run("upload_logo", args({{"logoPath", empty}}));
  EXPECT_TRUE(sent_empty.resolved);
  ASSERT_EQ(service.request_count(), 1U);
  ASSERT_EQ(service.requests()[0].parts.size(), 1U);
  EXPECT_EQ(service.requests()[0].parts[0].bytes, "");

  const auto missing = run("upload_logo", args({{"logoPath", dir.str() + "/missing.png"}}));
  EXPECT_FALSE(missing.resolved);
  // A file that cannot be read rejects with logoUploadFailed and the system's message and error
  // number, and sends nothing, as the final request count shows.
  EXPECT_EQ(missing.answer, failed_with("logoUploadFailed", "No such file or directory (os error 2)"));
  const auto folder = run("upload_logo", args({{"logoPath", dir.str()}}));
  EXPECT_EQ(folder.answer, failed_with("logoUploadFailed", "Is a directory (os error 21)"));
  // The system would stop at the NUL and read logo.png.
  dir.write("logo.png", "png");
  // Built with an explicit length so the NUL stays inside the path.
  const auto cut = run("upload_logo", args({{"logoPath", dir.str() + std::string("/logo.png\0.txt", 13)}}));
  EXPECT_EQ(cut.answer, failed_with("logoUploadFailed", "file name contains a NUL byte"));
  // Only the empty-file upload reached the service.
  EXPECT_EQ(service.request_count(), 1U);
}

TEST_F(AccountCommandsTest, FailureRepliesMapByStatusCodeTableAndDefault) {
  const TempDir dir;
  const std::string logo = dir.write("logo.png", "png").string();
  std::string accents;
  // 400 two-byte letters make 800 bytes; the expected text keeps the first 600 bytes, 300 letters,
  // so a long error body is cut there.
  for (int i = 0; i < 400; ++i) accents += "ü";

  // Each command's request and the arguments it needs beyond the server URL and key.
  struct Call {
    json extra;
    std::string method;
    std::string path;
  };
  // One entry per command, so each failure case names only the command; at() throws for a name
  // missing here.
  const std::map<std::string, Call> calls{
      {"get_account_settings", {json::object(), "GET", "/me"}},
      {"update_notification_email", {{{"notificationEmail", "a@b"}}, "PUT", "/me"}},
      {"list_languages", {json::object(), "GET", "/languages"}},
      {"update_language", {{{"language", "fr"}}, "PUT", "/me/language"}},
      {"upload_logo", {{{"logoPath", logo}}, "PUT", "/me/logo"}},
      {"delete_account_logo", {json::object(), "DELETE", "/me/logo"}},
      {"get_account_plan", {json::object(), "GET", "/me"}},
  };
  struct Case {
    std::string command;
    std::optional<ScriptedReply> reply;  // none: the service's own answer
    std::string rejection;
    json extra = nullptr;  // replaces the call's own
    std::function<void(FakeState&)> seed = {};
  };
  // The start of a 400 reply whose body is an error-code object; each case completes it.
  const std::string http400 = R"(HTTP 400 Bad Request: {"code":")";
  // 401 always maps to unauthorized, whatever code it carries. Other codes pass through only for
  // commands that know them: logoRequiresPaidPlan and fileNameTooLong do for upload_logo but not
  // for delete_account_logo. A code from another command, or one differing only in case, becomes
  // the command's failed code with the HTTP text. Replies with no script rely on the fake's own
  // checks: a bad email, an unknown language, a free plan. A body in a declared non-UTF-8 charset
  // comes back as UTF-8 text.
  const Case cases[] = {
      {"get_account_settings", ScriptedReply::error_code(401, "appUpdateRequired"), R"({"code":"unauthorized"})"},
      {"get_account_settings", ScriptedReply::error_code(400, "invalidNotificationEmail"),
       failed_with("accountSettingsFetchFailed", http400 + R"(invalidNotificationEmail"})")},
      {"get_account_settings", ScriptedReply::json(200, R"({"plan":"pro"})"),
       failed_with("accountSettingsFetchFailed", "error decoding response body")},
      {"update_notification_email", std::nullopt, R"({"code":"invalidNotificationEmail"})",
       {{"notificationEmail", "no-at-sign"}}},
      {"update_notification_email", ScriptedReply::error_code(401, "invalidNotificationEmail"),
       R"({"code":"unauthorized"})"},
      {"update_notification_email", ScriptedReply::error_code(400, "invalidLanguage"),
       failed_with("notificationEmailUpdateFailed", http400 + R"(invalidLanguage"})")},
      {"update_notification_email", ScriptedReply::error_code(400, "InvalidNotificationEmail"),
       failed_with("notificationEmailUpdateFailed", http400 + R"(InvalidNotificationEmail"})")},
      {"list_languages", ScriptedReply::empty(401), R"({"code":"unauthorized"})"},
      {"list_languages", ScriptedReply::error_code(400, "invalidLanguage"),
       failed_with("languagesFetchFailed", http400 + R"(invalidLanguage"})")},
      {"list_languages", ScriptedReply::json(200, R"({"languages":null})"),
       failed_with("languagesFetchFailed", "error decoding response body")},
      {"list_languages", ScriptedReply::json(200, R"({"languages":[{"code":"en"}]})"),
       failed_with("languagesFetchFailed", "error decoding response body")},
      {"update_language", std::nullopt, R"({"code":"invalidLanguage"})", {{"language", "xx"}}},
      {"update_language", ScriptedReply::error_code(401, "invalidLanguage"), R"({"code":"unauthorized"})"},
      {"update_language", ScriptedReply::error_code(403, "appUpdateRequired"), R"({"code":"appUpdateRequired"})"},
      {"update_language", ScriptedReply::error_code(400, "invalidNotificationEmail"),
       failed_with("languageUpdateFailed", http400 + R"(invalidNotificationEmail"})")},
      {"upload_logo", std::nullopt, R"({"code":"logoRequiresPaidPlan"})", nullptr,
       [](FakeState& s) { s.account.plan = "free"; }},
      {"upload_logo", ScriptedReply::error_code(400, "fileNameTooLong"), R"({"code":"fileNameTooLong"})"},
      {"upload_logo", ScriptedReply::text(404, "gone"), failed_with("logoUploadFailed", "HTTP 404 Not Found: gone")},
      {"delete_account_logo", ScriptedReply::error_code(403, "logoRequiresPaidPlan"),
       failed_with("logoDeleteFailed", R"(HTTP 403 Forbidden: {"code":"logoRequiresPaidPlan"})")},
      {"delete_account_logo", ScriptedReply::error_code(400, "fileNameTooLong"),
       failed_with("logoDeleteFailed", http400 + R"(fileNameTooLong"})")},
      {"get_account_plan", ScriptedReply::json(200, R"({"plan":null})"),
       failed_with("accountPlanFetchFailed", "error decoding response body")},
      {"get_account_plan", ScriptedReply::json(200, R"({"plan":5})"),
       failed_with("accountPlanFetchFailed", "error decoding response body")},
      {"get_account_plan", ScriptedReply::text(500, accents),
       failed_with("accountPlanFetchFailed", "HTTP 500 Internal Server Error: " + accents.substr(0, 600))},
      {"get_account_plan",
       ScriptedReply::text(503, "Wartung l\xE4uft \x96 bitte sp\xE4ter", "text/plain; charset=windows-1252"),
       failed_with("accountPlanFetchFailed", "HTTP 503 Service Unavailable: Wartung läuft – bitte später")},
  };
  for (const Case& c : cases) {
    reset_service();
    if (c.seed) service.edit(c.seed);
    const Call& call = calls.at(c.command);
    if (c.reply) service.script(call.method, call.path, {*c.reply});
    const auto result = run(c.command, args(c.extra.is_null() ? call.extra : c.extra));
    EXPECT_FALSE(result.resolved) << c.command << " " << c.rejection;
    EXPECT_EQ(result.answer, c.rejection) << c.command;
    // Even a rejected command must have sent the call's own method and path, so each rejection
    // comes from the reply.
    const RecordedRequest request = sent();
    EXPECT_EQ(request.method, call.method);
    EXPECT_EQ(request.target, call.path);
  }
}

TEST(LogoCommandsOnAStalledReply, AnswerAtTheHeadWithoutWaitingForTheBody) {
  // Each peer sends a head, promises a body it never sends, and gives up after 10 s: the
  // command must have answered and hung up before that.
  const TempDir dir;
  const std::string logo = dir.write("logo.png", "png").string();
  // upload_logo needs the task runtime; delete_account_logo does not.
  quillmere::TaskRuntime runtime;
  const auto upload = [&](const std::string& url) {
    return quillmere::account::upload_logo(runtime, url, "test-key", logo);
  };
  const auto remove = [](const std::string& url) { return quillmere::account::delete_account_logo(url, "test-key"); };
  struct Case {
    std::function<quillmere::Status(const std::string&)> call;
    std::string head;
    std::string answer;
  };
  // Content-Length promises 80 body bytes but only the start of a JSON object follows, so a
  // command that read the whole body would wait until the peer gives up.
  const std::string promised = "Content-Length: 80\r\n\r\n{\"logo\":";
  const Case cases[] = {
      {upload, "HTTP/1.1 200 OK\r\n" + promised, "null"},
      {remove, "HTTP/1.1 200 OK\r\n" + promised, "null"},
      {upload, "HTTP/1.1 401 Unauthorized\r\n" + promised, R"({"code":"unauthorized"})"},
  };
  for (const Case& c : cases) {
    // Each peer waits at most 10 seconds before closing.
    quillmere::testing::RawPeer peer(c.head, std::chrono::seconds(10));
    const quillmere::Status status = c.call(peer.url());
    // Success reads as "null" and an error as its value form; the 401 case still maps to
    // unauthorized from the head alone.
    EXPECT_EQ(status ? "null" : quillmere::app_error_to_value(status.error()), c.answer) << c.head;
    peer.join();
    // hung_up_by_client shows the command closed the connection itself instead of waiting out the
    // peer.
    EXPECT_TRUE(peer.hung_up_by_client()) << c.head;
  }
}

TEST_F(AccountCommandsTest, ArgumentsArePulledInOrderBeforeAnythingIsSent) {
  const std::string url = service.url();
  // Each case leaves out or mistypes one argument and names the one expected to fail, which fixes
  // the order serverUrl, apiKey, then the command's own; a null apiKey fails like a missing one.
  const ArgumentCase cases[] = {
      {"get_account_settings", {{"serverUrl", url}}, "apiKey"},
      {"get_account_plan", json::object(), "serverUrl"},
      {"update_notification_email", {{"serverUrl", url}, {"apiKey", "k"}, {"notificationEmail", 5}},
       "notificationEmail"},
      {"list_languages", {{"apiKey", "k"}}, "serverUrl"},
      {"update_language", {{"serverUrl", url}, {"apiKey", "k"}}, "language"},
      {"update_language", {{"apiKey", "k"}}, "serverUrl"},
      {"upload_logo", {{"serverUrl", url}, {"apiKey", "k"}}, "logoPath"},
      {"delete_account_logo", {{"serverUrl", url}, {"apiKey", nullptr}}, "apiKey"},
  };
  expect_argument_errors(cases);
}

}  // namespace
