/*
 * Wraps two language endpoints in service calls. One is an unauthenticated fetch of the offered
 * languages, unwrapped from its reply record to the list. The other is an authenticated change of
 * the account's language, where the service code "invalidLanguage" gets its own error. Both hand
 * the request and a parser to call_for_record.
 */
#include "account/notification_languages.hpp"

#include <array>

#include "http/service_call.hpp"

namespace quillmere::account {
namespace {

// Only this code maps to its own ErrorCode on update; any other failure takes the call's default
// error.
constexpr std::array<http::CodeEntry, 1> kLanguageCodes{{
    {"invalidLanguage", ErrorCode::InvalidLanguage},
}};

}  // namespace

Result<std::vector<LanguageOption>> list_languages(std::string_view server_url) {
  Result<LanguagesResponse> reply =
      http::call_for_record({.method = http::Method::Get,
                             .server_url = server_url,
                             .path = http::ServicePath("/languages"),
                             .api_key = nullptr,
                             .fallback = http::DefaultError(ErrorCode::LanguagesFetchFailed)},
                            parse_languages_response);
  // The error is moved into a new failure because the reply record's type differs from the
  // returned list's. On success only the "languages" field is kept.
  if (!reply) return fail(std::move(reply.error()));
  return std::move(reply->languages);
}

Result<LanguageSettings> update_language(std::string_view server_url, const std::string& api_key,
                                         std::string_view language) {
  return http::call_for_record({.method = http::Method::Put,
                                .server_url = server_url,
                                .path = http::ServicePath("/me/language"),
                                .api_key = &api_key,
                                .body = http::JsonBody{encode_update_language_request({language})},
                                .codes = kLanguageCodes,
                                .fallback = http::DefaultError(ErrorCode::LanguageUpdateFailed)},
                               parse_language_settings);
}

}  // namespace quillmere::account
