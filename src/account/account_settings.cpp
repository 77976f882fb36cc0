#include "account/account_settings.hpp"

#include <array>

#include "http/server_call.hpp"

namespace quillmere::account {
namespace {

constexpr std::array<http::CodeEntry, 1> kNotificationEmailCodes{{
    {"invalidNotificationEmail", ErrorCode::InvalidNotificationEmail},
}};

Result<http::Response> get_me(std::string_view server_url, const std::string& api_key,
                              const http::DefaultError& fallback) {
  http::HttpClient client = http::build_http_client();
  const http::Request request =
      http::service_request(http::Method::Get, server_url, http::ServicePath("/me"), &api_key);
  return http::send_service_request(client, request, {}, fallback);
}

}  // namespace

Result<AccountSettings> get_account_settings(std::string_view server_url, const std::string& api_key) {
  const http::DefaultError fallback(ErrorCode::AccountSettingsFetchFailed);
  const Result<http::Response> response = get_me(server_url, api_key, fallback);
  if (!response) return fail(response.error());
  return http::read_json_reply(*response, parse_account_settings, fallback);
}

Result<NotificationEmailSettings> update_notification_email(std::string_view server_url, const std::string& api_key,
                                                            std::string_view notification_email) {
  const http::DefaultError fallback(ErrorCode::NotificationEmailUpdateFailed);
  http::HttpClient client = http::build_http_client();
  http::Request request = http::service_request(http::Method::Put, server_url, http::ServicePath("/me"), &api_key);
  request.json_body(encode_update_notification_email_request({notification_email}));
  const Result<http::Response> response =
      http::send_service_request(client, request, kNotificationEmailCodes, fallback);
  if (!response) return fail(response.error());
  return http::read_json_reply(*response, parse_notification_email_settings, fallback);
}

Result<std::string> get_account_plan(std::string_view server_url, const std::string& api_key) {
  const http::DefaultError fallback(ErrorCode::AccountPlanFetchFailed);
  const Result<http::Response> response = get_me(server_url, api_key, fallback);
  if (!response) return fail(response.error());
  Result<AccountInfo> info = http::read_json_reply(*response, parse_account_info, fallback);
  if (!info) return fail(std::move(info.error()));
  return std::move(info->plan);
}

}  // namespace quillmere::account
