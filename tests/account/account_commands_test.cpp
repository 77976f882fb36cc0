#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/version.hpp"
#include "fake_service/fake_service.hpp"
#include "support/invoke_harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using nlohmann::json;
using quillmere::testing::FakeService;
using quillmere::testing::FakeState;
using quillmere::testing::RecordedRequest;
using quillmere::testing::ScriptedReply;
using quillmere::testing::TempDir;

class AccountCommandsTest : public ::testing::Test {
 protected:
  // Arguments with the service's URL (trailing slashes included) and the valid key.
  json args(json extra = json::object()) const {
    json out{{"serverUrl", service.url() + "//"}, {"apiKey", "test-key"}};
    if (extra.is_object()) out.update(extra);
    return out;
  }

  quillmere::testing::HarnessRun run(const std::string& command, const json& arguments) const {
    return quillmere::testing::invoke(command, arguments.dump());
  }

  // The one request the call made, checked for the client's identification.
  RecordedRequest sent() const {
    const auto requests = service.requests();
    EXPECT_EQ(requests.size(), 1U);
    if (requests.empty()) return {};
    const RecordedRequest& request = requests.front();
    EXPECT_EQ(request.header_values("User-Agent"),
              std::vector<std::string>{"quillmere/1.3.0 (linux; x86_64; 4880903)"});
    EXPECT_EQ(request.header_values("X-Quillmere-App-Version"), std::vector<std::string>{"1.3.0"});
    return request;
  }

  FakeService service;
};

TEST_F(AccountCommandsTest, GetAccountSettingsReadsMeAndAnswersTheSettings) {
  service.edit([](FakeState& s) { s.account.total_photo_limit.reset(); });
  const auto result = run("get_account_settings", args());
  EXPECT_TRUE(result.resolved);
  EXPECT_EQ(result.answer, R"({"plan":"pro","email":"studio@example.com","notificationEmail":"notify@example.com",)"
                           R"("language":"en","totalPhotoLimit":null,"totalPhotosUsed":120})");
  const RecordedRequest request = sent();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/me");
  EXPECT_EQ(request.header_values("Authorization"), std::vector<std::string>{"Bearer test-key"});
  EXPECT_EQ(request.body, "");
}

TEST_F(AccountCommandsTest, UpdateNotificationEmailSendsTheAddressAndAnswersTheServiceValues) {
  service.script("PUT", "/me",
                 {ScriptedReply::json(200, R"({"email":"a@x","notificationEmail":"other@x","extra":[1]})")});
  const auto result = run("update_notification_email", args({{"notificationEmail", "new@x"}}));
  EXPECT_TRUE(result.resolved);
  EXPECT_EQ(result.answer, R"({"email":"a@x","notificationEmail":"other@x"})");
  const RecordedRequest request = sent();
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.target, "/me");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
  EXPECT_EQ(request.body, R"({"notificationEmail":"new@x"})");
}

TEST_F(AccountCommandsTest, ListLanguagesAsksWithoutAuthorizationAndAnswersTheBareList) {
  const auto result = run("list_languages", args());  // the apiKey passed along goes nowhere
  EXPECT_TRUE(result.resolved);
  EXPECT_EQ(result.answer,
            R"([{"code":"en","label":"English"},{"code":"fr","label":"Français"},{"code":"de","label":"Deutsch"}])");
  const RecordedRequest request = sent();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/languages");
  EXPECT_FALSE(request.header("Authorization").has_value());
}

TEST_F(AccountCommandsTest, UpdateLanguageSendsTheCodeAsJson) {
  const auto result = run("update_language", args({{"language", "fr"}}));
  EXPECT_TRUE(result.resolved);
  EXPECT_EQ(result.answer, R"({"language":"fr"})");
  const RecordedRequest request = sent();
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.target, "/me/language");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
  EXPECT_EQ(request.body, R"({"language":"fr"})");
}

TEST_F(AccountCommandsTest, GetAccountPlanAnswersThePlanText) {
  service.edit([](FakeState& s) { s.account.plan = "studio \"plus\" é"; });
  const auto result = run("get_account_plan", args());
  EXPECT_TRUE(result.resolved);
  EXPECT_EQ(result.answer, R"("studio \"plus\" é")");
  const RecordedRequest request = sent();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/me");
  EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
}

TEST_F(AccountCommandsTest, UploadLogoSendsOneLogoPartWithAFreshBoundary) {
  const TempDir dir;
  const std::string bytes("\x89PNG\r\n\x1a\n\0data", 13);
  const std::string path = dir.write("Studio \"Logo\" \\ é\r\n.png", bytes).string();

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
  const std::string boundary = type.substr(30);
  EXPECT_EQ(boundary.size(), 67U);
  EXPECT_EQ(request.body, "--" + boundary +
                              "\r\nContent-Disposition: form-data; name=\"logo\"; "
                              "filename=\"Studio \\\"Logo\\\" \\\\ é%0D%0A.png\"\r\n\r\n" +
                              bytes + "\r\n--" + boundary + "--\r\n");
  EXPECT_NE(requests[1].header("Content-Type"), request.header("Content-Type"));
  EXPECT_EQ(service.state().account.logo->bytes, bytes);
}

TEST_F(AccountCommandsTest, UploadLogoSendsAnEmptyFileAndNothingForAnUnreadableOne) {
  const TempDir dir;
  const std::string empty = dir.write("empty.png").string();
  const auto sent_empty = run("upload_logo", args({{"logoPath", empty}}));
  EXPECT_TRUE(sent_empty.resolved);
  ASSERT_EQ(service.request_count(), 1U);
  ASSERT_EQ(service.requests()[0].parts.size(), 1U);
  EXPECT_EQ(service.requests()[0].parts[0].bytes, "");

  const auto missing = run("upload_logo", args({{"logoPath", dir.str() + "/missing.png"}}));
  EXPECT_FALSE(missing.resolved);
  EXPECT_EQ(missing.answer, R"j({"code":"logoUploadFailed","detail":"No such file or directory (os error 2)"})j");
  const auto folder = run("upload_logo", args({{"logoPath", dir.str()}}));
  EXPECT_EQ(folder.answer, R"j({"code":"logoUploadFailed","detail":"Is a directory (os error 21)"})j");
  EXPECT_EQ(service.request_count(), 1U);
}

TEST_F(AccountCommandsTest, DeleteAccountLogoSendsDelete) {
  const auto result = run("delete_account_logo", args());
  EXPECT_TRUE(result.resolved);
  EXPECT_EQ(result.answer, "null");
  const RecordedRequest request = sent();
  EXPECT_EQ(request.method, "DELETE");
  EXPECT_EQ(request.target, "/me/logo");
  EXPECT_EQ(request.header("Authorization"), "Bearer test-key");
  EXPECT_EQ(request.body, "");
}

TEST_F(AccountCommandsTest, FailureRepliesMapByStatusCodeTableAndDefault) {
  const TempDir dir;
  const std::string logo = dir.write("logo.png", "png").string();
  const std::string accents = [] {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "ü";
    return s;
  }();
  struct Case {
    std::string command;
    json extra;
    std::string method;
    std::string path;
    std::optional<ScriptedReply> reply;  // none: the service's own answer
    std::function<void(FakeState&)> seed;
    std::string rejection;
  };
  const Case cases[] = {
      {"get_account_settings",
       {},
       "GET",
       "/me",
       ScriptedReply::error_code(401, "appUpdateRequired"),
       {},
       R"({"code":"unauthorized"})"},
      {"get_account_settings",
       {},
       "GET",
       "/me",
       ScriptedReply::error_code(400, "invalidNotificationEmail"),
       {},
       R"({"code":"accountSettingsFetchFailed","detail":"HTTP 400 Bad Request: {\"code\":\"invalidNotificationEmail\"}"})"},
      {"get_account_settings",
       {},
       "GET",
       "/me",
       ScriptedReply::json(200, R"({"plan":"pro"})"),
       {},
       R"({"code":"accountSettingsFetchFailed","detail":"error decoding response body"})"},
      {"update_notification_email",
       {{"notificationEmail", "no-at-sign"}},
       "PUT",
       "/me",
       std::nullopt,
       {},
       R"({"code":"invalidNotificationEmail"})"},
      {"update_notification_email",
       {{"notificationEmail", "a@b"}},
       "PUT",
       "/me",
       ScriptedReply::error_code(400, "invalidLanguage"),
       {},
       R"({"code":"notificationEmailUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"invalidLanguage\"}"})"},
      {"update_notification_email",
       {{"notificationEmail", "a@b"}},
       "PUT",
       "/me",
       ScriptedReply::error_code(400, "InvalidNotificationEmail"),
       {},
       R"({"code":"notificationEmailUpdateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"InvalidNotificationEmail\"}"})"},
      {"list_languages", {}, "GET", "/languages", ScriptedReply::empty(401), {}, R"({"code":"unauthorized"})"},
      {"list_languages",
       {},
       "GET",
       "/languages",
       ScriptedReply::error_code(400, "invalidLanguage"),
       {},
       R"({"code":"languagesFetchFailed","detail":"HTTP 400 Bad Request: {\"code\":\"invalidLanguage\"}"})"},
      {"list_languages",
       {},
       "GET",
       "/languages",
       ScriptedReply::json(200, R"({"languages":null})"),
       {},
       R"({"code":"languagesFetchFailed","detail":"error decoding response body"})"},
      {"update_language",
       {{"language", "xx"}},
       "PUT",
       "/me/language",
       std::nullopt,
       {},
       R"({"code":"invalidLanguage"})"},
      {"update_language",
       {{"language", "fr"}},
       "PUT",
       "/me/language",
       ScriptedReply::error_code(401, "invalidLanguage"),
       {},
       R"({"code":"unauthorized"})"},
      {"update_language",
       {{"language", "fr"}},
       "PUT",
       "/me/language",
       ScriptedReply::error_code(403, "appUpdateRequired"),
       {},
       R"({"code":"appUpdateRequired"})"},
      {"upload_logo",
       {{"logoPath", logo}},
       "PUT",
       "/me/logo",
       std::nullopt,
       [](FakeState& s) { s.account.plan = "free"; },
       R"({"code":"logoRequiresPaidPlan"})"},
      {"upload_logo",
       {{"logoPath", logo}},
       "PUT",
       "/me/logo",
       ScriptedReply::error_code(400, "fileNameTooLong"),
       {},
       R"({"code":"fileNameTooLong"})"},
      {"upload_logo",
       {{"logoPath", logo}},
       "PUT",
       "/me/logo",
       ScriptedReply::text(404, "gone"),
       {},
       R"({"code":"logoUploadFailed","detail":"HTTP 404 Not Found: gone"})"},
      {"delete_account_logo",
       {},
       "DELETE",
       "/me/logo",
       ScriptedReply::error_code(403, "logoRequiresPaidPlan"),
       {},
       R"({"code":"logoDeleteFailed","detail":"HTTP 403 Forbidden: {\"code\":\"logoRequiresPaidPlan\"}"})"},
      {"get_account_plan",
       {},
       "GET",
       "/me",
       ScriptedReply::json(200, R"({"plan":null})"),
       {},
       R"({"code":"accountPlanFetchFailed","detail":"error decoding response body"})"},
      {"get_account_plan",
       {},
       "GET",
       "/me",
       ScriptedReply::text(500, accents),
       {},
       R"({"code":"accountPlanFetchFailed","detail":"HTTP 500 Internal Server Error: )" + accents.substr(0, 600) +
           "\"}"},
      {"get_account_plan",
       {},
       "GET",
       "/me",
       ScriptedReply::text(503, "Wartung l\xE4uft \x96 bitte sp\xE4ter", "text/plain; charset=windows-1252"),
       {},
       R"({"code":"accountPlanFetchFailed","detail":"HTTP 503 Service Unavailable: Wartung läuft – bitte später"})"},
  };
  for (const Case& c : cases) {
    service.clear_requests();
    service.clear_scripts();
    service.edit([](FakeState& s) { s = FakeState{}; });
    if (c.seed) service.edit(c.seed);
    if (c.reply) service.script(c.method, c.path, {*c.reply});
    const auto result = run(c.command, args(c.extra));
    EXPECT_FALSE(result.resolved) << c.command << " " << c.rejection;
    EXPECT_EQ(result.answer, c.rejection) << c.command;
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1U) << c.command;
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].target, c.path);
  }
}

}  // namespace
