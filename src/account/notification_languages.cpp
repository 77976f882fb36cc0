#include "account/notification_languages.hpp"

#include <array>

#include "http/server_call.hpp"

namespace quillmere::account {
namespace {

constexpr std::array<http::CodeEntry, 1> kLanguageCodes{{
    {"invalidLanguage", ErrorCode::InvalidLanguage},
}};

}  // namespace

Result<std::vector<LanguageOption>> list_languages(std::string_view server_url) {
  const http::DefaultError fallback(ErrorCode::LanguagesFetchFailed);
  http::HttpClient client = http::build_http_client();
  const http::Request request =
      http::service_request(http::Method::Get, server_url, http::ServicePath("/languages"), nullptr);
  const Result<http::Response> response = http::send_service_request(client, request, {}, fallback);
  if (!response) return fail(response.error());
  Result<LanguagesResponse> reply = http::read_json_reply(*response, parse_languages_response, fallback);
  if (!reply) return fail(std::move(reply.error()));
  return std::move(reply->languages);
}

Result<LanguageSettings> update_language(std::string_view server_url, const std::string& api_key,
                                         std::string_view language) {
  const http::DefaultError fallback(ErrorCode::LanguageUpdateFailed);
  http::HttpClient client = http::build_http_client();
  http::Request request =
      http::service_request(http::Method::Put, server_url, http::ServicePath("/me/language"), &api_key);
  request.json_body(encode_update_language_request({language}));
  const Result<http::Response> response = http::send_service_request(client, request, kLanguageCodes, fallback);
  if (!response) return fail(response.error());
  return http::read_json_reply(*response, parse_language_settings, fallback);
}

}  // namespace quillmere::account
