/*
 * Checks how the user's languages are read from the environment and handed to the page. Each
 * LANGUAGE entry comes first, then LC_ALL, LC_MESSAGES and LANG. Codesets and modifiers are cut,
 * '_' becomes '-', and C, POSIX, empty and repeated entries are dropped. The list reaches the page
 * as a frozen, non-writable window property.
 */
#include <gtest/gtest.h>

#include <map>

#include "shell/config/preferred_languages.hpp"

namespace {

using quillmere::shell::preferred_languages;
using quillmere::shell::preferred_languages_script;

// Feeds a map to preferred_languages as its variable lookup; std::less<> lets find take the
// string_view name directly.
std::vector<std::string> languages_of(const std::map<std::string, std::string, std::less<>>& environment) {
  return preferred_languages([&](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

TEST(PreferredLanguages, FollowTheEnvironmentInGLibOrder) {
  const struct {
    std::map<std::string, std::string, std::less<>> environment;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "pt_BR.UTF-8"}}, {"pt-BR"}},
      {{{"LANGUAGE", "de_DE:pt_BR:en"}, {"LANG", "fr_FR.UTF-8"}}, {"de-DE", "pt-BR", "en", "fr-FR"}},
      {{{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "fr_CA"}, {"LANG", "en_US.UTF-8"}}, {"es-ES", "fr-CA", "en-US"}},
      {{{"LANGUAGE", ""}, {"LANG", "C.UTF-8"}}, {}},
      {{{"LANGUAGE", "POSIX::C:fr"}, {"LANG", "fr"}}, {"fr"}},
      {{{"LANG", "ca_ES.UTF-8@valencia"}}, {"ca-ES"}},
      {{{"LANGUAGE", "fr\"]);alert(1);//:en<script>:_x"}, {"LANG", "es"}}, {"es"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(languages_of(c.environment), c.expected);
  }
}

TEST(PreferredLanguages, ScriptDefinesAReadOnlyList) {
  EXPECT_EQ(preferred_languages_script({"de-DE", "pt-BR"}),
            "Object.defineProperty(window, \"__quillmereLanguages\", {value: Object.freeze([\"de-DE\",\"pt-BR\"]), "
            "writable: false, configurable: false, enumerable: false});\n");
  EXPECT_NE(preferred_languages_script({}).find("Object.freeze([])"), std::string::npos);
  // A tag containing a quote produces the empty array, so no text from the environment can break
  // out of the script.
  EXPECT_NE(preferred_languages_script({"bad\"tag"}).find("Object.freeze([])"), std::string::npos);
}

}  // namespace
