/*
 * Wraps the account service's "/me" endpoint in three calls. Each builds an http::ServiceCall and
 * hands it, together with a parser, to http::call_for_record. The two reads share get_me and
 * differ only in their fallback error and parser; get_account_plan keeps just the plan field. The
 * update sends a PUT with a JSON body and also passes the code table below.
 */
#include "account/account_settings.hpp"

#include <array>

#include "http/service_call.hpp"

namespace quillmere::account {
namespace {

// Only the notification-email update passes this table; it pairs the service's
// "invalidNotificationEmail" code with ErrorCode::InvalidNotificationEmail.
constexpr std::array<http::CodeEntry, 1> kNotificationEmailCodes{{
    {"invalidNotificationEmail", ErrorCode::InvalidNotificationEmail},
}};

// The call stores the address of api_key rather than a copy, so the returned ServiceCall must be
// used while the caller's string is still alive. Both callers pass it straight into
// call_for_record.
http::ServiceCall get_me(std::string_view server_url, const std::string& api_key, ErrorCode default_error) {
  return {.method = http::Method::Get,
          .server_url = server_url,
          .path = http::ServicePath("/me"),
          .api_key = &api_key,
          .fallback = http::DefaultError(default_error)};
}

}  // namespace

Result<AccountSettings> get_account_settings(std::string_view server_url, const std::string& api_key) {
  return http::call_for_record(get_me(server_url, api_key, ErrorCode::AccountSettingsFetchFailed),
                               parse_account_settings);
}

Result<NotificationEmailSettings> update_notification_email(std::string_view server_url, const std::string& api_key,
                                                            std::string_view notification_email) {
  return http::call_for_record(
      {.method = http::Method::Put,
       .server_url = server_url,
       .path = http::ServicePath("/me"),
       .api_key = &api_key,
       .body = http::JsonBody{encode_update_notification_email_request({notification_email})},
       .codes = kNotificationEmailCodes,
       .fallback = http::DefaultError(ErrorCode::NotificationEmailUpdateFailed)},
      parse_notification_email_settings);
}

Result<std::string> get_account_plan(std::string_view server_url, const std::string& api_key) {
  Result<AccountInfo> info =
      http::call_for_record(get_me(server_url, api_key, ErrorCode::AccountPlanFetchFailed), parse_account_info);
  // The error is moved out of the record result and re-wrapped as a Result<std::string> failure.
  if (!info) return fail(std::move(info.error()));
  return std::move(info->plan);
}

}  // namespace quillmere::account
