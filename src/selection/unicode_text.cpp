/*
 * Trims and lower-cases UTF-8 text using ICU. Trimming steps over whole code points from each end
 * and stops at the first one that is not white space. Lower-casing uses a root-locale case map and
 * tries once more, with the size ICU reports, when the first buffer is too small. On any failure
 * the input comes back unchanged.
 */
#include "selection/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace quillmere::selection {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const noexcept { ucasemap_close(map); }
};

// An ill-formed sequence decodes to a negative value, which counts as not white space, so trimming
// stops there.
bool is_white_space(UChar32 c) noexcept { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

// ICU's UTF-8 stepping macros use C casts internally.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wconversion"
UChar32 next_code_point(const std::uint8_t* bytes, std::int32_t& offset, std::int32_t length) noexcept {
  UChar32 c = 0;
  U8_NEXT(bytes, offset, length, c);
  return c;
}

UChar32 previous_code_point(const std::uint8_t* bytes, std::int32_t start, std::int32_t& offset) noexcept {
  UChar32 c = 0;
  U8_PREV(bytes, start, offset, c);
  return c;
}
#pragma GCC diagnostic pop

}  // namespace

std::string_view trim_white_space(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());

  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    if (!is_white_space(next_code_point(bytes, next, length))) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t previous = end;
    // Stepping back never goes past `begin`, so text made only of white space ends as an empty
    // view.
    if (!is_white_space(previous_code_point(bytes, begin, previous))) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string to_lower(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: no language-specific rules such as the Turkish dotless i.
  std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  // If the case map cannot be opened, the text is returned as it is rather than reported as an
  // error.
  if (U_FAILURE(status)) return std::string(text);

  const auto source_length = static_cast<std::int32_t>(text.size());
  // There are 16 spare bytes because lower-casing can grow text: for example U+0130 (2 bytes)
  // becomes "i" plus a combining dot (3 bytes).
  std::string out(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const std::int32_t needed = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()),
                                                     text.data(), source_length, &status);
    // On overflow, `needed` is the full length, so the second attempt gets a buffer of exactly
    // that size.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(needed));
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    // Shrinks the buffer to the bytes actually written, dropping the unused slack.
    out.resize(static_cast<std::size_t>(needed));
    return out;
  }
  // Reached only after two overflows in a row; the text is returned unchanged.
  return std::string(text);
}

}  // namespace quillmere::selection
