/*
 * Tests the account record parsers and encoders. Each parse_ function takes a response body and
 * returns either a record or an error carrying a description, and each encode_ function writes a
 * record back as JSON text. Settings parse from an object or from a six-element array, and the
 * photo limit may be absent or null. Counts must be plain unsigned 32-bit integers, and duplicate
 * or missing fields are rejected with fixed texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/records/account_records.hpp"

namespace quillmere {
namespace {

// The keys appear in the order the encoder writes them, so this string serves as both the input
// and the expected output.
constexpr const char* kSettings =
    R"({"plan":"pro","email":"a@b.c","notificationEmail":"n@b.c","language":"de","totalPhotoLimit":500,"totalPhotosUsed":12})";

std::string settings_with(const std::string& limit_and_used) {
  return R"({"plan":"pro","email":"a@b.c","notificationEmail":"n@b.c","language":"de",)" + limit_and_used + "}";
}

TEST(AccountRecords, SettingsReadAndWriteBack) {
  auto settings = parse_account_settings(kSettings);
  ASSERT_TRUE(settings) << settings.error().message();
  EXPECT_EQ(settings->plan, "pro");
  EXPECT_EQ(settings->total_photo_limit, 500U);
  EXPECT_EQ(settings->total_photos_used, 12U);
  EXPECT_EQ(encode_account_settings(*settings), kSettings);

  // The array form maps by position: plan, email, notificationEmail, language, totalPhotoLimit,
  // totalPhotosUsed.
  auto array_form = parse_account_settings(R"(["pro","a@b.c","n@b.c","de",500,12])");
  ASSERT_TRUE(array_form) << array_form.error().message();
  EXPECT_EQ(encode_account_settings(*array_form), kSettings);
}

TEST(AccountRecords, AbsentOrNullLimitIsAnsweredAsNull) {
  // A missing limit, an explicit null and a null in the array form all parse to an empty optional
  // and encode as null.
  for (const std::string& body : {settings_with(R"("totalPhotosUsed":3)"),
                                 settings_with(R"("totalPhotoLimit":null,"totalPhotosUsed":3)"),
                                 std::string(R"(["p","e","n","l",null,3])")}) {
    auto settings = parse_account_settings(body);
    ASSERT_TRUE(settings) << body << ": " << settings.error().message();
    EXPECT_FALSE(settings->total_photo_limit.has_value());
    EXPECT_NE(encode_account_settings(*settings).find(R"("totalPhotoLimit":null,"totalPhotosUsed":3})"),
              std::string::npos);
  }
}

TEST(AccountRecords, SettingsRejectionTable) {
  // Counts must be JSON integers from 0 to 4294967295. 4294967296 and -1 are out of range, while
  // -0, 12.0 and 1e2 are read as floating point and rejected by type even though their values are
  // whole. A limit without totalPhotosUsed is a missing field, and the array form needs exactly
  // six elements, with a seventh reported as trailing characters.
  const std::pair<std::string, std::string> cases[] = {
      {settings_with(R"("totalPhotosUsed":4294967296)"), "invalid value: integer `4294967296`, expected u32"},
      {settings_with(R"("totalPhotosUsed":-1)"), "invalid value: integer `-1`, expected u32"},
      {settings_with(R"("totalPhotosUsed":-0)"), "invalid type: floating point `-0.0`, expected u32"},
      {settings_with(R"("totalPhotosUsed":12.0)"), "invalid type: floating point `12.0`, expected u32"},
      {settings_with(R"("totalPhotosUsed":1e2)"), "invalid type: floating point `100.0`, expected u32"},
      {settings_with(R"("totalPhotosUsed":"12")"), "invalid type: string \"12\", expected u32"},
      {settings_with(R"("totalPhotoLimit":1)"), "missing field `totalPhotosUsed`"},
      {settings_with(R"("totalPhotoLimit":null,"totalPhotoLimit":1,"totalPhotosUsed":1)"), "duplicate field `totalPhotoLimit`"},
      {settings_with(R"("totalPhotoLimit":"5","totalPhotosUsed":1)"), "invalid type: string \"5\", expected u32"},
      {R"({"plan":"a","plan":"a"})", "duplicate field `plan`"},
      {R"(["p","e","n","l",null])", "invalid length 5, expected struct AccountSettings with 6 elements"},
      {R"(["p","e","n","l",null,1,2])", "trailing characters"},
      {R"(["p","e","n","l",1])", "invalid length 5, expected struct AccountSettings with 6 elements"},
      {"null", "invalid type: null, expected struct AccountSettings"},
  };
  for (const auto& [body, description] : cases) {
    auto settings = parse_account_settings(body);
    ASSERT_FALSE(settings) << body;
    EXPECT_EQ(settings.error().description, description) << body;
  }
  // 4294967295, the largest u32, is the upper bound that still parses.
  EXPECT_TRUE(parse_account_settings(settings_with(R"("totalPhotosUsed":4294967295)")));
}

TEST(AccountRecords, AccountInfoSkipsEverythingButPlan) {
  // parse_account_info reads only plan. Other keys are skipped whatever their type, and the array
  // form takes plan from the first position.
  for (const char* body : {R"({"plan":"free","email":1})", R"({"totalPhotoLimit":"x","plan":"free","x":{"y":[]}})",
                           R"(["free"])"}) {
    auto info = parse_account_info(body);
    ASSERT_TRUE(info) << body << ": " << info.error().message();
    EXPECT_EQ(info->plan, "free");
  }
  // Skipping other keys does not extend to plan itself: a duplicate or null plan still fails.
  EXPECT_FALSE(parse_account_info(R"({"plan":"a","plan":"a"})"));
  EXPECT_FALSE(parse_account_info(R"({"plan":null})"));
}

TEST(AccountRecords, NotificationAndLanguageSettings) {
  auto email = parse_notification_email_settings(R"({"notificationEmail":"n@x","email":"e@x"})");
  ASSERT_TRUE(email);
  // The encoder writes email before notificationEmail regardless of the input order.
  EXPECT_EQ(encode_notification_email_settings(*email), R"({"email":"e@x","notificationEmail":"n@x"})");
  EXPECT_FALSE(parse_notification_email_settings(R"({"email":"e@x"})"));

  // Whitespace and CRLF around the body are accepted, but a trailing comma after the object is
  // rejected.
  auto language = parse_language_settings(" {\"language\":\"fr\"} \r\n");
  ASSERT_TRUE(language);
  EXPECT_EQ(encode_language_settings(*language), R"({"language":"fr"})");
  EXPECT_FALSE(parse_language_settings(R"({"language":"fr"},)"));
}

TEST(AccountRecords, LanguagesListInBothForms) {
  // Each language entry may be an object with code and label or a two-element array, and both
  // forms encode as objects.
  auto languages = parse_languages_response(R"({"languages":[{"code":"de","label":"Deutsch"},["fr","Français"]]})");
  ASSERT_TRUE(languages) << languages.error().message();
  EXPECT_EQ(encode_language_options(languages->languages),
            R"([{"code":"de","label":"Deutsch"},{"code":"fr","label":"Français"}])");

  auto empty = parse_languages_response(R"({"languages":[]})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(encode_language_options(empty->languages), "[]");

  // A null list is a type error, not an empty list.
  EXPECT_EQ(parse_languages_response(R"({"languages":null})").error().description,
            "invalid type: null, expected a sequence");
  EXPECT_EQ(parse_languages_response(R"({"languages":[{"code":"de"}]})").error().description,
            "missing field `label`");
}

TEST(AccountRecords, RequestBodies) {
  const std::string code = "fr";
  EXPECT_EQ(encode_update_language_request({code}), R"({"language":"fr"})");
  // 17 bytes confirms the body has no spaces or other padding.
  EXPECT_EQ(encode_update_language_request({code}).size(), 17U);
  // A quote inside the email is escaped in the request body.
  EXPECT_EQ(encode_update_notification_email_request({"a\"b@x"}), R"({"notificationEmail":"a\"b@x"})");
}

}  // namespace
}  // namespace quillmere
