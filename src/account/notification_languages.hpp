#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/account_records.hpp"
#include "core/result.hpp"

// The languages the service writes its notifications in.
namespace quillmere::account {

// GET /languages without authentication; the reply's "languages" list in the service's order.
// Default error languagesFetchFailed.
Result<std::vector<LanguageOption>> list_languages(std::string_view server_url);

// PUT /me/language {"language"}; the service's LanguageSettings. "invalidLanguage" gives
// invalidLanguage; default error languageUpdateFailed.
Result<LanguageSettings> update_language(std::string_view server_url, const std::string& api_key,
                                         std::string_view language);

}  // namespace quillmere::account
