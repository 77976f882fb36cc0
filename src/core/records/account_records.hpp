/*
 * Declares the account, notification-email and language records exchanged with the service and the
 * UI. Each reply type has one parser, and each answer or request has one encoder. The reply
 * records own their strings. The two request records hold only string_views into the caller's
 * text, so each must be encoded while that text is still alive.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/decode_error.hpp"

namespace quillmere {

// Only declared here, so this header need not include the writer; callers of
// serialize_language_option include it themselves.
class JsonWriter;

struct AccountInfo {
  std::string plan;
};

struct AccountSettings {
  std::string plan;
  std::string email;
  std::string notification_email;
  std::string language;
  // The only optional member of this record; when it is unset, encode_account_settings writes null
  // for it.
  std::optional<std::uint32_t> total_photo_limit;
  // Starts at 0 before any reading takes place.
  std::uint32_t total_photos_used = 0;
};

struct NotificationEmailSettings {
  std::string email;
  std::string notification_email;
};

struct LanguageOption {
  std::string code;
  std::string label;
};

struct LanguagesResponse {
  std::vector<LanguageOption> languages;
};

struct LanguageSettings {
  std::string language;
};

struct UpdateNotificationEmailRequest {
  // A view, not a copy: the request must not outlive the string it points into.
  std::string_view notification_email;
};

struct UpdateLanguageRequest {
  // Also a view, with the same lifetime rule as the notification-email request.
  std::string_view language;
};

// Strict readers of whole 2xx reply bodies.
std::expected<AccountInfo, JsonDecodeError> parse_account_info(std::string_view body);
std::expected<AccountSettings, JsonDecodeError> parse_account_settings(std::string_view body);
std::expected<NotificationEmailSettings, JsonDecodeError> parse_notification_email_settings(std::string_view body);
std::expected<LanguagesResponse, JsonDecodeError> parse_languages_response(std::string_view body);
std::expected<LanguageSettings, JsonDecodeError> parse_language_settings(std::string_view body);

// Compact answers to the UI, keys in declaration order, absent optionals as null.
std::string encode_account_settings(const AccountSettings& settings);
std::string encode_notification_email_settings(const NotificationEmailSettings& settings);
std::string encode_language_settings(const LanguageSettings& settings);
std::string encode_language_options(const std::vector<LanguageOption>& options);
// One option as an object {"code","label"}, appended to an answer being written.
void serialize_language_option(JsonWriter& writer, const LanguageOption& option);

// Request bodies (Content-Type application/json).
std::string encode_update_notification_email_request(const UpdateNotificationEmailRequest& request);
std::string encode_update_language_request(const UpdateLanguageRequest& request);

}  // namespace quillmere
