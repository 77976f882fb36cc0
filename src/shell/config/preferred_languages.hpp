#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::shell {

// Reads one environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The user's preferred languages as web language tags, most preferred first: the entries of
// LANGUAGE (a ":" list), then LC_ALL, LC_MESSAGES and LANG, each without its encoding or
// modifier and with "_" made "-" (pt_BR.UTF-8 gives pt-BR). "C", "POSIX", empty and malformed
// entries are skipped, and each tag is given once.
std::vector<std::string> preferred_languages(const EnvironmentLookup& lookup);

// A script that makes the list the page's read-only `window.__quillmereLanguages`.
std::string preferred_languages_script(const std::vector<std::string>& languages);

}  // namespace quillmere::shell
