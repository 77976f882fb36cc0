/*
 * Derives the user's language tags from the locale environment variables and turns them into a
 * page script. preferred_languages reads each variable through the injected lookup, normalises
 * every entry with language_tag and keeps only the first occurrence of each tag.
 * preferred_languages_script then writes the list as a frozen, non-writable window property.
 */
#include "shell/config/preferred_languages.hpp"

#include <algorithm>
#include <array>

namespace quillmere::shell {
namespace {

bool is_tag_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// "pt_BR.UTF-8@euro" -> "pt-BR"; nothing for C, POSIX and anything that is not a plain tag.
std::optional<std::string> language_tag(std::string_view locale) {
  // Cutting at the first '.' or '@' drops encoding and modifier, so "C.UTF-8" is reduced to "C"
  // and skipped below.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  std::ranges::replace(tag, '_', '-');
  // Any other character refuses the entry, as does a leading or trailing '-': "en_" becomes "en-"
  // and is dropped.
  if (!std::ranges::all_of(tag, is_tag_character) || tag.front() == '-' || tag.back() == '-') return std::nullopt;
  return tag;
}

}  // namespace

std::vector<std::string> preferred_languages(const EnvironmentLookup& lookup) {
  std::vector<std::string> languages;
  const auto add = [&](std::string_view locale) {
    // Duplicates are found by a linear search, so a tag keeps its first position: LANGUAGE "de:en"
    // with LANG "en_US.UTF-8" gives de, en, en-US.
    if (auto tag = language_tag(locale); tag && std::ranges::find(languages, *tag) == languages.end()) {
      languages.push_back(std::move(*tag));
    }
  };
  if (const auto list = lookup("LANGUAGE")) {
    std::string_view rest(*list);
    while (!rest.empty()) {
      const std::size_t end = rest.find(':');
      add(rest.substr(0, end));
      // Empty segments, as in "de::fr", reach language_tag as empty text and are skipped; after
      // the last segment rest becomes empty and the loop ends.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  for (const std::string_view name : std::array<std::string_view, 3>{"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const auto value = lookup(name)) add(*value);
  }
  return languages;
}

std::string preferred_languages_script(const std::vector<std::string>& languages) {
  // The tags hold only letters, digits and "-", so they stand in the script as they are.
  std::string list;
  for (const std::string& language : languages) {
    if (!std::ranges::all_of(language, is_tag_character)) continue;
    // The first tag gets no leading comma: ["en-GB", "de"] becomes "en-GB","de" inside the frozen
    // array.
    list += list.empty() ? "\"" : ",\"";
    list += language;
    list += '"';
  }
  return "Object.defineProperty(window, \"__quillmereLanguages\", "
         "{value: Object.freeze([" + list + "]), writable: false, configurable: false, enumerable: false});\n";
}

}  // namespace quillmere::shell
