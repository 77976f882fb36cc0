/*
 * Binds each account reply record to its JSON keys for the strict record reader, and writes the UI
 * answers and the request bodies with JsonWriter. Each RecordLayoutOf specialization pairs a
 * struct's members with their camelCase keys. Each parse function hands the whole body to
 * parse_record for the type whose layout is declared above it. The encoders write their keys in a
 * fixed order, so equal records always give the same text.
 */
#include "core/records/account_records.hpp"

#include "core/json/json_array.hpp"
#include "core/json/record_reader.hpp"

namespace quillmere {

// AccountInfo has a layout with one field: only "plan" is bound to a member.
template <>
struct RecordLayoutOf<AccountInfo> {
  static constexpr auto layout = record_layout<AccountInfo>("AccountInfo", field<&AccountInfo::plan>("plan"));
};

template <>
struct RecordLayoutOf<AccountSettings> {
  // The six keys bound here are the same six that encode_account_settings writes below.
  static constexpr auto layout = record_layout<AccountSettings>(
      "AccountSettings", field<&AccountSettings::plan>("plan"), field<&AccountSettings::email>("email"),
      field<&AccountSettings::notification_email>("notificationEmail"), field<&AccountSettings::language>("language"),
      field<&AccountSettings::total_photo_limit>("totalPhotoLimit"),
      field<&AccountSettings::total_photos_used>("totalPhotosUsed"));
};

template <>
struct RecordLayoutOf<NotificationEmailSettings> {
  static constexpr auto layout = record_layout<NotificationEmailSettings>(
      "NotificationEmailSettings", field<&NotificationEmailSettings::email>("email"),
      field<&NotificationEmailSettings::notification_email>("notificationEmail"));
};

template <>
struct RecordLayoutOf<LanguageOption> {
  static constexpr auto layout = record_layout<LanguageOption>("LanguageOption", field<&LanguageOption::code>("code"),
                                                           field<&LanguageOption::label>("label"));
};

// The "languages" member is a vector of LanguageOption, whose layout is given just above.
template <>
struct RecordLayoutOf<LanguagesResponse> {
  static constexpr auto layout =
      record_layout<LanguagesResponse>("LanguagesResponse", field<&LanguagesResponse::languages>("languages"));
};

template <>
struct RecordLayoutOf<LanguageSettings> {
  static constexpr auto layout =
      record_layout<LanguageSettings>("LanguageSettings", field<&LanguageSettings::language>("language"));
};

// Each parser only names its record type; both the record and any JsonDecodeError come from
// parse_record.
std::expected<AccountInfo, JsonDecodeError> parse_account_info(std::string_view body) {
  return parse_record<AccountInfo>(body);
}

std::expected<AccountSettings, JsonDecodeError> parse_account_settings(std::string_view body) {
  return parse_record<AccountSettings>(body);
}

std::expected<NotificationEmailSettings, JsonDecodeError> parse_notification_email_settings(std::string_view body) {
  return parse_record<NotificationEmailSettings>(body);
}

std::expected<LanguagesResponse, JsonDecodeError> parse_languages_response(std::string_view body) {
  return parse_record<LanguagesResponse>(body);
}

std::expected<LanguageSettings, JsonDecodeError> parse_language_settings(std::string_view body) {
  return parse_record<LanguageSettings>(body);
}

std::string encode_account_settings(const AccountSettings& settings) {
  JsonWriter w;
  w.begin_object();
  w.key("plan").string(settings.plan);
  w.key("email").string(settings.email);
  w.key("notificationEmail").string(settings.notification_email);
  w.key("language").string(settings.language);
  // totalPhotoLimit may be unset, so it goes through optional_number, while totalPhotosUsed is
  // always written as a number.
  w.key("totalPhotoLimit").optional_number(settings.total_photo_limit);
  w.key("totalPhotosUsed").number(settings.total_photos_used);
  w.end_object();
  // take is called on an rvalue writer, so the finished text is moved out of it rather than
  // copied.
  return std::move(w).take();
}

std::string encode_notification_email_settings(const NotificationEmailSettings& settings) {
  JsonWriter w;
  w.begin_object();
  w.key("email").string(settings.email);
  w.key("notificationEmail").string(settings.notification_email);
  w.end_object();
  return std::move(w).take();
}

std::string encode_language_settings(const LanguageSettings& settings) {
  JsonWriter w;
  // The chained form writes the same object as the step-by-step calls above, because each writer
  // call returns the writer.
  w.begin_object().key("language").string(settings.language).end_object();
  return std::move(w).take();
}

// Appends to the caller's writer instead of returning text, so it can serve as the per-element
// callback of encode_array.
void serialize_language_option(JsonWriter& writer, const LanguageOption& option) {
  writer.begin_object();
  writer.key("code").string(option.code);
  writer.key("label").string(option.label);
  writer.end_object();
}

std::string encode_language_options(const std::vector<LanguageOption>& options) {
  return encode_array(options, serialize_language_option);
}

// The body is a one-key object holding the notification address taken from the request's
// string_view.
std::string encode_update_notification_email_request(const UpdateNotificationEmailRequest& request) {
  JsonWriter w;
  w.begin_object().key("notificationEmail").string(request.notification_email).end_object();
  return std::move(w).take();
}

std::string encode_update_language_request(const UpdateLanguageRequest& request) {
  JsonWriter w;
  w.begin_object().key("language").string(request.language).end_object();
  return std::move(w).take();
}

}  // namespace quillmere
